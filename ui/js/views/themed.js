// An instance's look where the views show it (the home hero, the instance
// head): its logo, banner picture and look variables. A look the page has not
// got whole (an answer still loading) shows the plain title and picture.
import { banner, logo, lookStyle } from '../theme.js';
import { bannerBox, titleText } from '../parts.js';

const whole = (theme) => Boolean(theme?.title && theme?.banner?.frame);

export const themedTitle = (instance) => (whole(instance.theme) ? logo(instance) : titleText(instance));

export const themedBanner = (instance, address) =>
  whole(instance.theme) ? banner(instance) : bannerBox(address, instance.theme?.banner?.frame);

export const themedStyle = (instance) => (whole(instance.theme) ? lookStyle(instance.theme) : '');
