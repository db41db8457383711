// The settings view and the language choice it shares with the welcome.
import { html } from '../html.js';
import { language, languages, t } from '../i18n.js';
import { icon } from '../icons.js';
import { memorySlider, segmented, studio, switcher } from '../parts.js';
import { state } from '../state.js';

// Each of these must stay accepted by the backend's list of pages it opens.
export const PAGES = {
  discord: 'https://discord.gg/vantorel',
  website: 'https://mirobelprojects.com/',
  x: 'https://x.com/mirobelprojects',
};

export const languageChoice = () => segmented(Object.entries(languages), language(), 'language');

const row = (label, control) => html`<div class="row"><strong>${label}</strong>${control}</div>`;

function creatorRow() {
  const { settings } = state;
  if (settings.creatorAccess === true) {
    return row(t('creatorMode'), switcher({ on: settings.creator === true, change: 'creator-mode', label: t('creatorMode') }));
  }
  if (state.cloudConfigured) {
    return row(t('creatorCode'), html`<button type="button" class="button" data-action="open-key">${icon('key')}${t('haveCode')}</button>`);
  }
  return null;
}

export function settings() {
  const { settings: saved } = state;
  return html`<div class="page narrow">
    <div class="page-head"><h1>${t('settings')}</h1></div>
    <div class="panel">
      ${row(t('language'), languageChoice())}
      ${row(t('memory'), memorySlider(saved.memoryMb ?? 0, { change: 'global-memory' }))}
      ${creatorRow()}
      ${row(t('presence'), switcher({ on: saved.presence === true, change: 'presence', label: t('presence') }))}
      ${row(t('motion'), switcher({ on: saved.motion === true, change: 'motion', label: t('motion') }))}
    </div>
    <div class="about">
      <img src="logo.svg" alt="" width="56" height="56">
      <div class="text"><strong>Vantorel</strong><p>${t('version', { version: state.version })}</p><small>${t('notAffiliated')}</small></div>
      <button type="button" class="button" data-action="open-page" data-address="${PAGES.discord}">Discord</button>
    </div>
    <div class="about">
      <div class="text"><small>${t('createdBy')}</small>${studio(46)}</div>
      <button type="button" class="button" data-action="open-page" data-address="${PAGES.website}">${t('website')}</button>
      <button type="button" class="button" data-action="open-page" data-address="${PAGES.x}">X</button>
    </div>
  </div>`;
}
