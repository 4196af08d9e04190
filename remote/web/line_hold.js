// A dialog opened in the page holding the line as the dialog does: taken under `verbs`
// ("mosaic" or "fast-mosaic": its hold and release), its lease renewed as often as the program
// asks, given back when the page leaves the section or the tab. `post(path, body)` answers
// {status, answer}; `lost(answer)` is told when the lease ran out under the page (a phone locked,
// a network lost): the line is no longer the page's.
export function lineHold(context, verbs, post, lost) {
  let id = null;
  let renewing = null;
  function forget() {
    clearInterval(renewing);
    renewing = null;
    id = null;
  }
  async function renew() {
    if (!id) return;
    const { status, answer } = await post(`${verbs}/hold`, { hold: id });
    if (status !== 0 && status !== 200) {
      forget();
      lost(answer);
    }
  }
  return {
    id: () => id,
    forget,
    // The refusal's answer, or null once the page holds the line.
    async take() {
      const { status, answer } = await post(`${verbs}/hold`, {});
      if (status !== 200) return answer;
      id = answer.hold;
      clearInterval(renewing);
      renewing = setInterval(renew, answer.renew_ms);
      return null;
    },
    // False when the page held nothing.
    release() {
      if (!id) return false;
      // keepalive: the request outlives a tab being closed.
      fetch(`/api/v1/${verbs}/release`, {
        method: 'POST',
        headers: { Authorization: `Bearer ${context.token()}`, 'Content-Type': 'application/json' },
        body: JSON.stringify({ hold: id }),
        keepalive: true,
      }).catch(() => {});
      forget();
      return true;
    },
  };
}
