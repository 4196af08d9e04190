// The page's menu: the live panel first, then every section that joins it, one shown at a time.
// A section joins with joinMenu(); the menu is a row of buttons that wraps on a phone. The view
// shown is kept in the address's hash (#view=plans), so a reload stays on it.
const nav = document.querySelector('#menu');
const views = [];
let shown = null;

function viewOfHash() {
  const found = /(?:^#|&)view=([a-z-]+)/.exec(location.hash);
  return found ? found[1] : null;
}

function show(id, keepHash = false) {
  const view = views.find((v) => v.id === id) ?? views[0];
  shown = view;
  for (const v of views) {
    v.element.dataset.away = String(v !== view);
    v.button.setAttribute('aria-current', v === view ? 'page' : 'false');
  }
  if (!keepHash) {
    const rest = location.hash.replace(/^#/, '').split('&').filter((p) => p && !p.startsWith('view='));
    if (view !== views[0]) rest.push(`view=${view.id}`);
    history.replaceState(null, '', rest.length ? `#${rest.join('&')}` : location.pathname);
  }
  view.onShow?.();
}

// `label()` gives the entry's text in the page's language; `onShow` runs each time it is chosen.
export function joinMenu(id, label, element, onShow) {
  const button = document.createElement('button');
  button.type = 'button';
  button.dataset.view = id;
  button.addEventListener('click', () => show(id));
  nav.append(button);
  views.push({ id, label, element, onShow, button });
  nav.hidden = views.length < 2;
  button.textContent = label();
  if (views.length === 1 || viewOfHash() === id) show(viewOfHash() === id ? id : views[0].id, true);
  else element.dataset.away = 'true';
}

// The entries' texts again, after the language changed.
export function relabelMenu() {
  for (const v of views) v.button.textContent = v.label();
}

export function shownView() {
  return shown?.id ?? null;
}
