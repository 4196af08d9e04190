// The page's words in both languages, from the program's own text tables (texts.json, served
// beside the page): the main window's, its model text's, the timer panel's, the line holders',
// the panel's refusals, Mosaic Setup's, and the page's own where no window has a text. An
// operator finds the same words on the wall and in the rack. The status line comes in both
// languages with the state (status_text_zh, status_text_en).
const served = { page: {}, holders: {}, rules: {} };

// Mosaic Setup's words as [Chinese, English] by key; its edit boxes' labels in the order of the
// Saving buttons, and its four sum rules in the order of the limits a read gives (sum_limits).
export const MOSAIC_TEXTS = {};
export const FIELD_LABELS = [];
export const SUM_RULES = [];

export async function loadTexts() {
  let texts;
  try {
    texts = await (await fetch('texts.json')).json();
  } catch {
    return; // the server is not reachable: the page retries with the events, its words keyed
  }
  Object.assign(served, texts);
  const pair = (text) => [text.zh, text.en];
  for (const [key, text] of Object.entries(texts.mosaic)) MOSAIC_TEXTS[key] = pair(text);
  FIELD_LABELS.splice(0, Infinity, ...texts.mosaic_fields.map(pair));
  SUM_RULES.splice(0, Infinity, ...texts.mosaic_sums.map(pair));
}

// The word of `key` in a table ('page', 'holders' or 'rules') in `language` ('zh' or 'en');
// undefined when the table has none.
export function word(table, key, language) {
  return served[table][key]?.[language];
}

export function fill(text, value) {
  return text.replace('{0}', value);
}
