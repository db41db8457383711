// The skins page: the 3D view of the chosen skin, the shelf of skins and the
// shelf of capes.
import { allSkins, chosenSkin } from '../closet.js';
import { errorText } from '../errors.js';
import { cssUrl, html } from '../html.js';
import { t } from '../i18n.js';
import { icon } from '../icons.js';
import { segmented } from '../parts.js';
import { activeAccount, state } from '../state.js';
import { signInControl } from './accounts.js';

const pressed = (on) => (on ? 'true' : 'false');

function side(skin, signedIn) {
  const { busy } = state.skins;
  const worn = skin?.id === 'current';
  return html`<div class="panel skin-side">
    <div id="skin-stage"></div>
    ${skin && html`<strong>${skin.name}</strong>
      ${!skin.fixed && segmented([['classic', t('classic')], ['slim', t('slim')]], skin.model, 'skin-model')}
      ${!worn && html`<div class="inline">
        <button type="button" class="button primary" data-action="wear-skin" ${(!signedIn || busy) && html`disabled`}>${icon('check')}${t('wear')}</button>
        ${!skin.fixed && html`<button type="button" class="button round tall" data-action="delete-skin" aria-label="${t('delete')}" title="${t('delete')}">${icon('trash')}</button>`}
      </div>`}`}
  </div>`;
}

function shelf(chosen) {
  const entries = allSkins();
  if (entries.length === 0) return html`<p class="nothing">${t('noSkins')}</p>`;
  return html`<div class="shelf">${entries.map(
    (skin) =>
      html`<button type="button" data-action="select-skin" data-id="${skin.id}" aria-pressed="${pressed(skin === chosen)}"><img src="${skin.thumb}" alt=""><span>${skin.name}</span></button>`,
  )}</div>`;
}

function capes(signedIn) {
  const { capes: owned, failure } = state.wardrobe;
  const { busy } = state.skins;
  if (!signedIn) return html`<div class="inline"><p class="value">${t('capesSignIn')}</p>${signInControl()}</div>`;
  if (failure) return html`<p class="value failed">${errorText(failure)}</p>`;
  if (owned === null) return html`<p class="value">${t('loading')}</p>`;
  if (owned.length === 0) return html`<p class="value">${t('noCapes')}</p>`;
  const none = !owned.some((cape) => cape.active);
  return html`<div class="shelf capes">
    <button type="button" data-action="cape" aria-pressed="${pressed(none)}" ${busy && html`disabled`}><span>${t('noCape')}</span></button>
    ${owned.map(
      (cape) =>
        html`<button type="button" data-action="cape" data-id="${cape.id}" aria-pressed="${pressed(cape.active)}" ${busy && html`disabled`}><i class="cape" style="background-image:${cssUrl(cape.image)}"></i><span>${cape.name}</span></button>`,
    )}
  </div>`;
}

export function skins() {
  const signedIn = activeAccount() !== null;
  const chosen = chosenSkin();
  return html`<section class="page">
    <header class="page-head"><h1>${t('skins')}</h1>
      <button type="button" class="button primary" data-action="upload-skin">${icon('upload')}${t('uploadSkin')}</button>
    </header>
    <div class="closet">
      ${side(chosen, signedIn)}
      <div class="shelves">
        ${shelf(chosen)}
        <div class="section-title"><h2>${t('capes')}</h2>
          ${signedIn && html`<button type="button" class="button quiet round" data-action="reload-skin" aria-label="${t('reload')}" title="${t('reload')}" ${state.skins.busy && html`disabled`}>${icon('repair')}</button>`}
        </div>
        ${capes(signedIn)}
      </div>
    </div>
  </section>`;
}
