// The first-run overlay: the language, then the account.
import { html } from '../html.js';
import { t } from '../i18n.js';
import { icon } from '../icons.js';
import { studio } from '../parts.js';
import { state } from '../state.js';
import { signInControl } from './accounts.js';
import { languageChoice } from './settings.js';

function step(name) {
  if (name === 'account') {
    const explore = state.loginConfigured
      ? html`<button type="button" class="link" data-action="welcome-done">${t('explore')}</button>`
      : html`<button type="button" class="button primary large" data-action="welcome-done">${t('explore')}</button>`;
    return html`<button type="button" class="link back" data-action="welcome-step" data-step="language">${icon('left')}${t('back')}</button>
      <h1>${t('welcomeTitle')}</h1>
      <p>${t('welcomeAccount')}</p>
      ${signInControl()}
      ${explore}`;
  }
  return html`<h1>${t('welcomeLanguage')}</h1>
    ${languageChoice()}
    <button type="button" class="button primary large" data-action="welcome-step" data-step="account">${t('continue')}</button>`;
}

export const welcome = (name) => html`<div class="welcome">
  <img src="logo.svg" alt="" width="150" height="150">
  ${step(name)}
  <footer>${t('version', { version: state.version })} · ${t('createdBy')} ${studio(30)}</footer>
</div>`;
