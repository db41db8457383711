// The instance view and its tabs.
import { isCreator } from '../state.js';

// A joined instance shows its creator's content only when it is public.
export function tabsOf(instance) {
  if (instance.remote) {
    return instance.remote.visibility === 'public' ? ['content', 'captures', 'options'] : ['captures', 'options'];
  }
  return isCreator() ? ['content', 'look', 'publish', 'captures', 'options'] : ['content', 'look', 'captures', 'options'];
}
