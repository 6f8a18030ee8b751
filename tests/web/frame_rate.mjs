// Frames a second in a page, and the same for an empty WebGL2 page that only clears its canvas:
// the most any page can draw in this browser, to hold the game's rate against.
export const framesPerSecond = (page, seconds) => page.evaluate((s) => new Promise((resolve) => {
  let frames = 0;
  const end = performance.now() + s * 1000;
  const count = (now) => {
    if (now > end) resolve(frames / s);
    else frames++, requestAnimationFrame(count);
  };
  requestAnimationFrame(count);
}), seconds);

export async function emptyPageFramesPerSecond(context, seconds) {
  const empty = await context.newPage();
  await empty.setContent(`<canvas style="position:fixed;inset:0;width:100vw;height:100vh"></canvas><script>
    const canvas = document.querySelector('canvas');
    canvas.width = innerWidth * devicePixelRatio;
    canvas.height = innerHeight * devicePixelRatio;
    const gl = canvas.getContext('webgl2', { alpha: false, depth: false, antialias: false });
    (function draw(now) {
      gl.clearColor((now / 1000) % 1, 0, 0, 1);
      gl.clear(gl.COLOR_BUFFER_BIT);
      requestAnimationFrame(draw);
    })(0);</script>`);
  const fps = await framesPerSecond(empty, seconds);
  await empty.close();
  return fps;
}
