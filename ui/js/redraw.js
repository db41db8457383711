// The page's one way to ask for a redraw. The renderer imports every view, so
// a module the views use cannot import it back; such a module calls `redraw`
// here instead, and the renderer names itself as the drawer when it loads.
let drawer = () => {};

export function setDrawer(draw) {
  drawer = draw;
}

export const redraw = () => drawer();
