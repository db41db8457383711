// The publish tab of a local instance: the folders it sends and its first
// access, and, once it is in the cloud, its codes, visibility, access, event
// dates and authorised players.
import { html } from '../html.js';
import { bytes, dateField, t } from '../i18n.js';
import { icon } from '../icons.js';
import { roundButton, row, segmented, switcher } from '../parts.js';
import { publicationOf, state } from '../state.js';
import { creatorGate, publicationState } from './creator.js';

const ACCESS_MODES = ['private', 'public'];

// How often a code was used, against its limit when it has one.
export const codeUses = (code) =>
  code.maxUses === null || code.maxUses === undefined ? t('useCount', { count: code.uses }) : `${code.uses} / ${code.maxUses}`;

const accessChoice = (current, action, id = '') =>
  segmented(ACCESS_MODES.map((mode) => [mode, t(`visibilities.${mode}`)]), current, action, id);

function codesRow(record) {
  const lines = (record.codes ?? []).map(
    (code) => html`<div class="code-line">
      <span class="code">${code.code}</span><small>${codeUses(code)}</small>
      ${roundButton('copy', t('copy'), html`data-action="copy" data-text="${code.code}"`)}
      ${roundButton('trash', t('revoke'), html`data-action="revoke-code" data-id="${record.id}" data-code="${code.code}"`)}
    </div>`,
  );
  return row(
    t('codes'),
    html`<div class="codes">${lines}
      <form class="inline" data-form="add-code" data-id="${record.id}">
        <input type="number" name="maxUses" min="1" max="1000000" placeholder="${t('noLimit')}" aria-label="${t('maxUses')}">
        <button type="submit" class="button">${icon('plus')}${t('newCode')}</button>
      </form>
    </div>`,
    '',
    'top',
  );
}

const dateInput = (name, value) =>
  html`<label class="field">${t(name)}<input type="datetime-local" name="${name}" value="${dateField(value)}"></label>`;

const datesRow = (record) => html`<form class="row" data-form="dates" data-id="${record.id}">
  <div><strong>${t('event')}</strong></div>
  <div class="inline dates">${dateInput('starts', record.starts)}${dateInput('ends', record.ends)}
    <button type="submit" class="button">${t('save')}</button></div>
</form>`;

function allowedRow(record) {
  const players = (record.allowed ?? []).map(
    (player) => html`<span class="tag">${player.name}<button type="button" class="link" data-action="disallow" data-id="${record.id}" data-uuid="${player.uuid}" aria-label="${t('remove')} ${player.name}">${icon('close')}</button></span>`,
  );
  return row(
    t('allowed'),
    html`<div class="allowed">
      ${players.length > 0 && html`<div class="players">${players}</div>`}
      <form class="inline" data-form="allow" data-id="${record.id}">
        <input type="text" name="name" maxlength="16" placeholder="${t('playerName')}" aria-label="${t('playerName')}" required autocomplete="off" spellcheck="false">
        <button type="submit" class="button">${icon('plus')}${t('add')}</button>
      </form>
    </div>`,
    '',
    'top',
  );
}

function settingsPanel(record) {
  const live = switcher({
    on: record.state === 'live',
    change: 'live',
    label: t('visible'),
    id: record.id,
    disabled: record.state === 'withdrawn',
  });
  return html`<div class="panel">
    ${codesRow(record)}
    ${row(t('visible'), live, `${publicationState(record)} · ${t('playerCount', { count: record.members })}`)}
    ${row(t('access'), accessChoice(record.visibility, 'visibility', record.id))}
    ${datesRow(record)}
    ${record.visibility === 'private' && allowedRow(record)}
  </div>`;
}

// The folders loaded for this instance; another instance's list is never shown.
function folderChoice(instance) {
  const { id, list } = state.studio.shareable;
  if (id !== instance.id) return html`<small>${t('loading')}</small>`;
  return html`<div class="${list.length === 1 ? 'folders single' : 'folders'}">${list.map(
    (folder) => html`<label class="check"><input type="checkbox" name="folder" value="${folder.name}" ${folder.included && html`checked`}><span>${folder.name}</span><small>${bytes(folder.size)}</small></label>`,
  )}</div>`;
}

function publishForm(instance, record) {
  const busy = state.jobs.has(instance.id);
  return html`<form class="panel" data-form="publish" data-id="${instance.id}">
    ${!record && row(t('access'), accessChoice(state.studio.visibility ?? 'private', 'new-visibility'))}
    ${row(t('include'), folderChoice(instance), '', 'top')}
    <div class="row footer">
      <button type="submit" class="button primary" ${busy && html`disabled`}>${icon('upload')}${record?.published ? t('publishChanges') : t('publish')}</button>
    </div>
  </form>`;
}

const removePanel = (record) => html`<div class="panel">${row(
  t('removeFromCloud'),
  html`<button type="button" class="button danger" data-action="remove-publication" data-id="${record.id}" data-name="${record.title}">${icon('trash')}${t('remove')}</button>`,
)}</div>`;

export function publishTab(instance) {
  if (!(state.studio.loaded && state.studio.creator)) return html`<div class="panel gate">${creatorGate()}</div>`;
  const record = publicationOf(instance);
  return html`${record && settingsPanel(record)}${publishForm(instance, record)}${record && removePanel(record)}`;
}
