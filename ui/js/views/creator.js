// The creator studio: the creator's instances on this computer with the state
// of their publications, the publications no copy here links to, and the gate
// that asks for a creator key before any of it.
import { html } from '../html.js';
import { isolate, t } from '../i18n.js';
import { icon } from '../icons.js';
import { empty, loaderName, roundButton, tile } from '../parts.js';
import { publicationOf, state, visibleInstances } from '../state.js';
import { createButtons } from './library.js';

// The one-line state of a publication record; the first rule that holds wins.
export function publicationState(record) {
  if (record.state === 'withdrawn') return t('states.withdrawn');
  if (record.inReview) return t('states.review');
  if (!record.published) return t('states.empty');
  if (record.state === 'live') return t('states.live');
  return t('states.draft');
}

export function creatorGate() {
  if (!state.cloudConfigured) return empty(t('creator'), t('cloudPending'));
  if (!state.studio.loaded) return empty(t('creator'), t('loading'));
  return empty(
    t('creatorCode'),
    '',
    html`<form class="inline" data-form="redeem">
        <input type="text" name="code" placeholder="XXXX-XXXX-XXXX-XXXX" aria-label="${t('creatorCode')}" required autocomplete="off" spellcheck="false">
        <button type="submit" class="button primary">${t('haveCode')}</button>
      </form>
      <button type="button" class="link" data-action="request-code">${t('requestCode')}</button>`,
  );
}

const stateTag = (text) => html`<span class="tag">${text}</span>`;

function localRow(instance) {
  const record = publicationOf(instance);
  return html`<div>
    ${tile(instance, 44)}
    <span class="text"><strong>${instance.name}</strong><small>${loaderName(instance)} ${isolate(instance.minecraft)}</small></span>
    ${record && html`<small>${t('playerCount', { count: record.members })}</small>`}
    ${stateTag(record ? publicationState(record) : t('states.local'))}
    <button type="button" class="button" data-action="go" data-view="instance" data-id="${instance.id}" data-tab="publish">${record ? t('manage') : t('publish')}</button>
  </div>`;
}

function elsewhereRow(record) {
  return html`<div>
    <span class="tile" style="--size:44px" aria-hidden="true">${icon('box')}</span>
    <span class="text"><strong>${record.title}</strong><small>${loaderName({ loader: { kind: record.loader } })} ${isolate(record.minecraft)}</small></span>
    ${stateTag(publicationState(record))}
    ${roundButton('trash', `${t('remove')} ${record.title}`, html`data-action="remove-publication" data-id="${record.id}" data-name="${record.title}"`)}
  </div>`;
}

export function creator() {
  const dashboard = state.studio.loaded ? state.studio.creator : null;
  if (!dashboard) return html`<div class="page centered">${creatorGate()}</div>`;
  const mine = visibleInstances().filter((instance) => !instance.remote);
  // Linked from any copy on this computer, shown or not.
  const linked = new Set(state.instances.filter((i) => !i.remote && i.publication).map((i) => i.publication.id));
  const elsewhere = (dashboard.instances ?? []).filter((record) => !linked.has(record.id));
  return html`<div class="page">
    <div class="page-head"><h1>${dashboard.team}</h1><div class="inline">${createButtons()}</div></div>
    ${mine.length > 0 ? html`<div class="list">${mine.map(localRow)}</div>` : html`<p class="nothing">${t('emptyTitle')}</p>`}
    ${elsewhere.length > 0 && html`<h2>${t('elsewhere')}</h2><div class="list">${elsewhere.map(elsewhereRow)}</div>`}
  </div>`;
}
