// The home view: the main instance in a large card with the others below.
import { captureUrl, themeUrl } from '../api.js';
import { html } from '../html.js';
import { t } from '../i18n.js';
import { bannerBox, playButton, summary, tile } from '../parts.js';
import { capturesOf, isCreator, mainInstance, visibleInstances } from '../state.js';
import { joinButton, library } from './library.js';
import { themedBanner, themedStyle, themedTitle } from './themed.js';

const RECENT_FOR_CREATORS = 3;

// The banner, else the newest screenshot, behind the hero's text.
function heroPicture(instance) {
  const banner = themeUrl(instance, 'banner');
  if (banner) return themedBanner(instance, banner);
  const [newest] = capturesOf(instance.id);
  return newest ? bannerBox(captureUrl('full', instance.id, newest.file)) : null;
}

const recent = (instance) =>
  html`<button type="button" class="recent" data-action="go" data-view="instance" data-id="${instance.id}">
    ${tile(instance, 48)}<span class="text"><strong>${instance.name}</strong><small>${summary(instance)}</small></span>
  </button>`;

export function home() {
  const main = mainInstance();
  if (!main) return library();
  const creator = isCreator();
  const picture = heroPicture(main);
  const align = main.theme?.title?.align ?? 'left';
  const others = visibleInstances().slice(1);
  const shown = creator ? others.slice(0, RECENT_FOR_CREATORS) : others;
  return html`<div class="page">
    <section class="hero align-${align} ${picture && 'with-banner'}" style="${themedStyle(main)}">
      ${picture}
      <div class="hero-text">
        <small>${summary(main)}</small>
        <h1>${themedTitle(main)}</h1>
        <div class="inline">
          ${playButton(main, 'large')}
          <button type="button" class="button large" data-action="go" data-view="instance" data-id="${main.id}">${creator ? t('manage') : t('details')}</button>
        </div>
      </div>
    </section>
    <div class="recents">${shown.map(recent)}${joinButton('recent add')}</div>
  </div>`;
}
