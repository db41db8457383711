// Changelogs of mod versions drawn as safe markup: titles, lists, paragraphs,
// code and emphasis only. Tags are stripped and every other character is
// escaped; links keep only their text and pictures are dropped, so nothing
// from outside is ever opened or loaded.
import { Markup, escapeHtml } from './html.js';

function inline(text) {
  let out = text
    .replace(/<!--.*?-->/g, '')
    .replace(/<\/?[a-zA-Z][^>]*>/g, '')
    .replace(/!\[[^\]]*\]\([^)]*\)/g, '')
    .replace(/\[([^\]]+)\]\([^)]*\)/g, '$1');
  out = escapeHtml(out);
  out = out.replace(/`([^`]+)`/g, '<code>$1</code>');
  out = out.replace(/\*\*(\S.*?)\*\*|__(\S.*?)__/g, (whole, stars, lines) => `<strong>${stars ?? lines}</strong>`);
  out = out.replace(/(^|[\s(])([*_])([^\s*_][^*_]*?)\2(?=$|[\s).,:;])/g, '$1<em>$3</em>');
  return out;
}

const FENCE = /^\s*(```|~~~)/;
const TITLE = /^\s*#{1,6}[ \t]+(.+?)(?:[ \t]+#+)?[ \t]*$/;
const ITEM = /^(\s*)(?:[-*+•]|\d+[.)])[ \t]+(.*)$/;
const RULE = /^[-*_=](?:\s*[-*_=]){2,}$/;

export function markdown(text) {
  const out = [];
  let items = null;
  let lines = null;
  let code = null;
  const close = () => {
    if (items) out.push(`<ul>${items.join('')}</ul>`);
    if (lines) out.push(`<p>${lines.join('<br>')}</p>`);
    items = null;
    lines = null;
  };
  for (const line of String(text ?? '').replace(/\r/g, '').split('\n')) {
    if (FENCE.test(line)) {
      if (code) {
        out.push(`<pre>${escapeHtml(code.join('\n'))}</pre>`);
        code = null;
      } else {
        close();
        code = [];
      }
      continue;
    }
    if (code) {
      code.push(line);
      continue;
    }
    const title = TITLE.exec(line);
    if (title) {
      close();
      out.push(`<h3>${inline(title[1])}</h3>`);
      continue;
    }
    const item = ITEM.exec(line);
    if (item) {
      if (lines) {
        out.push(`<p>${lines.join('<br>')}</p>`);
        lines = null;
      }
      items ??= [];
      items.push(item[1].length > 1 ? `<li class="inner">${inline(item[2])}</li>` : `<li>${inline(item[2])}</li>`);
      continue;
    }
    const trimmed = line.trim();
    const formatted = inline(trimmed.replace(/^>\s?/, ''));
    if (formatted === '' || RULE.test(trimmed)) {
      close();
      continue;
    }
    if (items) {
      out.push(`<ul>${items.join('')}</ul>`);
      items = null;
    }
    lines ??= [];
    lines.push(formatted);
  }
  if (code) out.push(`<pre>${escapeHtml(code.join('\n'))}</pre>`);
  close();
  return new Markup(out.join(''));
}
