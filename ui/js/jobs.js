// Long operations of the backend as page jobs: a bar per job key while the
// command runs, moved in place by progress events, and a fresh instance list
// when the job ends.
import { api } from './api.js';
import { showError, errorCode } from './dialogs.js';
import { selectorValue } from './html.js';
import { jobRatio, jobText } from './parts.js';
import { redraw } from './redraw.js';
import { state } from './state.js';

export async function refresh() {
  const [instances, albums] = await Promise.all([api.instances(), api.albums()]);
  state.instances = instances;
  state.albums = albums;
  redraw();
}

export async function runJob(key, work) {
  if (state.jobs.has(key)) return null;
  state.jobs.set(key, { stage: 'preparing', done: 0, total: 0 });
  redraw();
  let answer = null;
  try {
    answer = (await work()) ?? true;
  } catch (error) {
    showError(error);
    const code = errorCode(error);
    if (code === 'noAccount' || code === 'sessionExpired') state.route = { view: 'accounts', id: null, tab: null };
  } finally {
    state.jobs.delete(key);
  }
  await refresh();
  return answer;
}

export function updateJob(key, progress) {
  const job = state.jobs.get(key);
  if (!job) return;
  Object.assign(job, progress);
  const ratio = jobRatio(job);
  const text = jobText(job);
  for (const bar of document.querySelectorAll(`[data-job=${selectorValue(key)}]`)) {
    const line = bar.querySelector('.job-text');
    if (line) line.textContent = text;
    const cancel = bar.querySelector('.link');
    if (cancel) cancel.hidden = job.stage === 'starting';
    const track = bar.querySelector('.track');
    if (track) {
      track.classList.toggle('waiting', ratio === null);
      track.querySelector('i')?.style.setProperty('--ratio', String(ratio ?? 0));
    }
  }
}
