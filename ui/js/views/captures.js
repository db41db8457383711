// Screenshots: the grid of one album, and the view of every album.
import { captureUrl } from '../api.js';
import { html } from '../html.js';
import { dateTime, t } from '../i18n.js';
import { icon } from '../icons.js';
import { empty } from '../parts.js';
import { state } from '../state.js';

export const captureGrid = (album, captures) =>
  html`<div class="captures">${captures.map(
    (capture) => html`<button type="button" class="capture" data-action="view-capture" data-id="${album}" data-file="${capture.file}" aria-label="${dateTime(capture.taken)}">
      <img src="${captureUrl('small', album, capture.file)}" alt="" loading="lazy" decoding="async"></button>`,
  )}</div>`;

export function captures() {
  const albums = state.albums.filter((album) => album.captures.length > 0);
  if (albums.length === 0) return html`<div class="page centered">${empty(t('noCaptures'), t('noCapturesText'))}</div>`;
  return html`<div class="page">
    <div class="page-head"><h1>${t('captures')}</h1></div>
    ${albums.map(
      (album) => html`<section class="album">
        <div class="album-head">
          <h2>${album.name}</h2>
          ${album.deleted && html`<span class="tag">${t('deletedInstance')}</span>`}
          <small>${t('captureCount', { count: album.captures.length })}</small>
          <button type="button" class="link" data-action="open-folder" data-folder="captures" data-id="${album.id}">${icon('folder')}${t('openFolder')}</button>
        </div>
        ${captureGrid(album.id, album.captures)}
      </section>`,
    )}
  </div>`;
}
