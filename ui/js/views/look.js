// The look tab of the instance view: presets, then the background, title and
// banner panels. Its controls act through the handlers of look.js.
import { themeUrl } from '../api.js';
import { effectNames } from '../effects.js';
import { html } from '../html.js';
import { t } from '../i18n.js';
import { icon } from '../icons.js';
import { segmented, switcher } from '../parts.js';
import { colorOr, colorsOf, FITS, frameOf, gradientOf, lookNumber, presets, rangeOf } from '../theme.js';

const BACKGROUNDS = ['none', 'color', 'gradient', 'effect', 'image'];
const LOGOS = ['plain', 'outline', 'plate', 'glow', 'pixel', 'image'];
const FONTS = ['display', 'body', 'serif', 'mono', 'wide', 'hand'];
const ALIGNS = ['left', 'center', 'right'];
const PAGE_TEXT = '#f2f3f5';

const row = (label, control) => html`<div class="row"><span>${label}</span>${control}</div>`;

// A number of the look with the range it is drawn in, so the slider shows what is drawn.
function slider(label, theme, path, unit = '%') {
  const [min, max] = rangeOf(path, theme);
  const value = lookNumber(theme, path);
  return row(
    label,
    html`<div class="slider"><input type="range" min="${min}" max="${max}" value="${value}" data-input="look" data-id="${path}" data-unit="${unit}" aria-label="${label}"><output>${value}${unit}</output></div>`,
  );
}

const picker = (slot, label, color) =>
  html`<label class="color" style="--color:${color}" title="${label}"><input type="color" value="${color}" data-input="color" data-slot="${slot}" aria-label="${label}"></label>`;

const choice = (words, group, current, path) =>
  segmented(words.map((word) => [word, t(`${group}.${word}`)]), current, 'set-look', path);

const pressed = (on) => (on ? 'true' : 'false');

function pictureRow(instance, slot, label) {
  const address = themeUrl(instance, slot);
  return row(
    label,
    html`<div class="inline">
      ${address && html`<img class="preview" src="${address}" alt="">`}
      <button type="button" class="button" data-action="theme-image" data-slot="${slot}">${icon('captures')}${t(address ? 'change' : 'choose')}</button>
      ${address && html`<button type="button" class="button quiet round" data-action="clear-theme-image" data-slot="${slot}" aria-label="${t('remove')}">${icon('trash')}</button>`}
    </div>`,
  );
}

const framing = (theme, path, frame) => [
  row(t('fit'), choice(FITS, 'fits', frameOf(frame).fit, `${path}.fit`)),
  slider(t('zoom'), theme, `${path}.zoom`),
  slider(t('horizontal'), theme, `${path}.x`),
  slider(t('vertical'), theme, `${path}.y`),
];

const presetRow = () =>
  html`<div class="presets">${presets.map(
    (preset, index) =>
      html`<button type="button" data-action="preset" data-index="${index}" style="background:${gradientOf(preset)}">${
        preset.effect ? t(`effects.${preset.effect}`) : t('backgrounds.gradient')
      }</button>`,
  )}</div>`;

function colorRow(theme) {
  const [first, second, third] = colorsOf(theme);
  const label = (n) => `${t('color')} ${n}`;
  return row(
    t('colors'),
    html`<div class="inline">${picker('first', label(1), first)}${theme.background !== 'color' && [picker('second', label(2), second), picker('third', label(3), third)]}</div>`,
  );
}

function backgroundPanel(instance) {
  const { theme } = instance;
  const kind = theme.background;
  const accent = colorOr(theme.accent);
  return html`<section class="panel"><h2>${t('background')}</h2>
    ${row(t('kind'), choice(BACKGROUNDS, 'backgrounds', kind, 'background'))}
    ${kind === 'effect' && row(t('effect'), choice(effectNames, 'effects', theme.effect, 'effect'))}
    ${['color', 'gradient', 'effect'].includes(kind) && colorRow(theme)}
    ${kind === 'gradient' && slider(t('angle'), theme, 'angle', '°')}
    ${kind === 'effect' && [
      slider(t('speed'), theme, 'motion.speed'),
      slider(t('size'), theme, 'motion.size'),
      slider(t('strength'), theme, 'motion.strength'),
    ]}
    ${kind === 'image' && pictureRow(instance, 'background', t('imageOrGif'))}
    ${kind === 'image' && themeUrl(instance, 'background') && framing(theme, 'picture', theme.picture)}
    ${(kind === 'effect' || kind === 'image') && slider(t('blur'), theme, 'blur', ' px')}
    ${kind !== 'none' && slider(t('shade'), theme, 'shade')}
    ${row(
      t('accent'),
      html`<div class="inline">${picker('accent', t('accent'), accent ?? PAGE_TEXT)}${
        accent && html`<button type="button" class="button quiet" data-action="clear-accent">${t('reset')}</button>`
      }</div>`,
    )}
  </section>`;
}

const logoButton = (word, current) =>
  html`<button type="button" data-action="set-look" data-id="logo" data-kind="${word}" aria-pressed="${pressed(word === current)}">${
    word === 'image' ? t('logos.image') : html`<span class="logo logo-${word}">${t(`logos.${word}`)}</span>`
  }</button>`;

const fontButton = (word, current) =>
  html`<button type="button" class="font-${word}" data-action="set-look" data-id="title.font" data-kind="${word}" aria-pressed="${pressed(word === current)}">${t(`fonts.${word}`)}</button>`;

// A look not yet whole (an answer still loading) draws its panels with the
// neutral choices.
function titlePanel(instance) {
  const { theme } = instance;
  const title = theme.title ?? {};
  const color = colorOr(title.color);
  const lettering =
    theme.logo === 'image'
      ? pictureRow(instance, 'logo', t('imageOrGif'))
      : [
          row(t('font'), html`<div class="logos">${FONTS.map((word) => fontButton(word, title.font))}</div>`),
          slider(t('spacing'), theme, 'title.spacing', ''),
          row(t('uppercase'), switcher({ on: title.uppercase, change: 'uppercase', label: t('uppercase') })),
          row(
            t('color'),
            html`<div class="inline">${picker('title', t('color'), color ?? PAGE_TEXT)}${
              color && html`<button type="button" class="button quiet" data-action="clear-title-color">${t('reset')}</button>`
            }</div>`,
          ),
        ];
  return html`<section class="panel"><h2>${t('title')}</h2>
    ${row(t('style'), html`<div class="logos">${LOGOS.map((word) => logoButton(word, theme.logo))}</div>`)}
    ${lettering}
    ${slider(t('size'), theme, 'title.size')}
    ${row(t('align'), choice(ALIGNS, 'aligns', title.align, 'title.align'))}
    ${pictureRow(instance, 'icon', t('icon'))}
  </section>`;
}

function bannerPanel(instance) {
  return html`<section class="panel"><h2>${t('banner')}</h2>
    ${pictureRow(instance, 'banner', t('imageOrGif'))}
    ${themeUrl(instance, 'banner') && [
      framing(instance.theme, 'banner.frame', instance.theme.banner?.frame),
      slider(t('height'), instance.theme, 'banner.height', ' px'),
      slider(t('shade'), instance.theme, 'banner.shade'),
    ]}
  </section>`;
}

export const lookTab = (instance) =>
  html`<div class="look">
    ${presetRow()}
    ${backgroundPanel(instance)}
    ${titlePanel(instance)}
    ${bannerPanel(instance)}
    <div class="inline actions"><button type="button" class="button" data-action="reset-look">${icon('repair')}${t('resetLook')}</button></div>
  </div>`;

// The preview window above the tabs while the look tab is open: a backdrop
// of its own that the look is painted into, with the instance view's own head
// on it (its banner movable).
export function lookStage(instance, head) {
  const framed = Boolean(themeUrl(instance, 'banner'));
  return html`<div class="stage">
    <div class="stage-window"><div id="stage" class="backdrop" aria-hidden="true"></div>${head}</div>
    <div class="inline banner-tools">
      ${framed && html`<small>${t('dragBanner')}</small>`}
      <button type="button" class="button" data-action="theme-image" data-slot="banner">${icon('captures')}${t(framed ? 'changeBanner' : 'addBanner')}</button>
    </div>
  </div>`;
}
