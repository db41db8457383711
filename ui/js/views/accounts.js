// The accounts view and the sign-in control it shares with the welcome.
import { html } from '../html.js';
import { t } from '../i18n.js';
import { icon } from '../icons.js';
import { empty, face } from '../parts.js';
import { state } from '../state.js';

// A build without sign-in says so wherever it would offer one.
export const signInPending = () => html`<p class="notice">${t('loginPending')}</p>`;

export function signInControl(label = t('signInMicrosoft')) {
  if (!state.loginConfigured) return signInPending();
  if (state.signingIn) {
    return html`<div class="job sign-in-wait">
      <div class="job-line"><span class="job-text">${t('waitingBrowser')}</span>
        <button type="button" class="link" data-action="cancel" data-id="sign-in">${t('cancel')}</button></div>
      <div class="track waiting"><i></i></div>
    </div>`;
  }
  return html`<button type="button" class="button primary" data-action="sign-in">${icon('plus')}${label}</button>`;
}

const accountRow = (account, active) => html`<div>
  ${face(account, 44)}
  <span class="text one-line" title="${account.name}"><strong>${account.name}</strong></span>
  ${account.id === active
    ? html`<span class="tag active">${icon('check')}${t('active')}</span>`
    : html`<button type="button" class="button" data-action="activate-account" data-id="${account.id}">${t('use')}</button>`}
  <button type="button" class="button quiet" data-action="remove-account" data-id="${account.id}">${t('remove')}</button>
</div>`;

export function accounts() {
  const { active, list } = state.accounts;
  if (list.length === 0) {
    return html`<div class="page centered">${empty(
      t('noAccounts'),
      t('noAccountsText'),
      html`<div class="stack">${signInControl()}<button type="button" class="link" data-action="open-store">${t('buyMinecraft')}</button></div>`,
    )}</div>`;
  }
  return html`<div class="page narrow">
    <div class="page-head"><h1>${t('accounts')}</h1>${signInControl(t('addAccount'))}</div>
    <div class="list">${list.map((account) => accountRow(account, active))}</div>
  </div>`;
}
