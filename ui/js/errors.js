// What a thrown value says to the user: its code, and the one line of text
// the page shows for it, in a toast or in place of what failed to load.
import { t } from './i18n.js';

export const errorCode = (error) =>
  error !== null && typeof error === 'object' && typeof error.code === 'string' ? error.code : null;

// A code without a text of its own (or no code at all) reads as the general one.
export function errorText(error) {
  const code = errorCode(error);
  const key = `errors.${code}`;
  return code !== null && t(key) !== key ? t(key) : t('errors.unknown');
}
