// The library: the instances as cards, or, for a player without instances,
// the page where a code is entered.
import { html } from '../html.js';
import { t } from '../i18n.js';
import { icon } from '../icons.js';
import { art, empty, jobBar, playButton, summary } from '../parts.js';
import { activeAccount, isCreator, state, visibleInstances } from '../state.js';
import { signInPending } from './accounts.js';

export const createButtons = () => [
  html`<button type="button" class="button" data-action="open-import">${icon('folder')}${t('import')}</button>`,
  html`<button type="button" class="button primary" data-action="new-instance">${icon('plus')}${t('newInstance')}</button>`,
];

export const joinButton = (classes = 'button') =>
  html`<button type="button" class="${classes}" data-action="open-join">${icon('key')}<span>${t('addCode')}</span></button>`;

const importProgress = () =>
  state.jobs.has('import') && html`<div class="panel"><div class="row"><strong>${t('importing')}</strong>${jobBar('import')}</div></div>`;

function codePage() {
  const waiting = state.signingIn;
  return html`<div class="page centered">
    <form class="enter-code" data-form="join">
      <h1>${t('enterCode')}</h1>
      <input name="code" placeholder="XXXX-XXXX" aria-label="${t('code')}" required autocomplete="off" spellcheck="false" maxlength="24">
      <button type="submit" class="button primary large" ${waiting && html`disabled`}>${t('enter')}</button>
      ${waiting
        ? html`<p class="inline">${t('waitingBrowser')}<button type="button" class="link" data-action="cancel" data-id="sign-in">${t('cancel')}</button></p>`
        : !activeAccount() && (state.loginConfigured ? html`<p>${t('enterCodeSignIn')}</p>` : signInPending())}
    </form>
  </div>`;
}

const card = (instance) => html`<div class="card">
  <button type="button" class="open" data-action="go" data-view="instance" data-id="${instance.id}">
    ${art(instance)}<strong>${instance.name}</strong><small>${summary(instance)}</small>
  </button>
  ${playButton(instance)}
</div>`;

export function library() {
  const shown = visibleInstances();
  const creator = isCreator();
  if (shown.length === 0) {
    if (!creator) return codePage();
    return html`<div class="page centered">${
      state.jobs.has('import')
        ? importProgress()
        : empty(t('emptyTitle'), '', html`<div class="inline">${joinButton()}${createButtons()}</div>`)
    }</div>`;
  }
  return html`<div class="page">
    <div class="page-head"><h1>${t('library')}</h1><div class="inline">${joinButton()}${creator && createButtons()}</div></div>
    ${importProgress()}
    <div class="cards">${shown.map(card)}</div>
  </div>`;
}
