// Fast Mosaic's entry in the page's menu. The section itself (fastmosaic.js) is loaded when it is
// first shown: the page's first load carries only the dialog's words, for the entry's label.
export function joinFastMosaic(context, section) {
  let texts = null;
  let started = null;
  async function load() {
    if (!texts) {
      const reply = await context.call('GET', 'fast-mosaic/texts');
      if (reply?.status === 200) texts = reply.answer;
    }
    return texts;
  }
  async function show() {
    if (!(await load())) return;
    started ??= import('./fastmosaic.js').then(({ startFastMosaic }) => startFastMosaic(context, section, texts));
    (await started).show();
  }
  return {
    load,
    show,
    render: () => started?.then((view) => view.render()),
    label: () => texts?.[context.language() === 'zh' ? 'zh' : 'en'].caption ?? '',
  };
}
