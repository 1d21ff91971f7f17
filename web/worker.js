// The page's worker: grows mazes with the WebAssembly build of mazegen-cli's engine
// (mazegen.js), so that the page answers its user while a large maze grows. Messages:
//   {id, kind: 'generate' | 'svg' | 'png', args} -> {id, progress} now and then, then
//   {id, error: 'field\tmessage'} or {id, bitmap, columns, rows, seed, difficulty} / {id, blob}.
'use strict';
importScripts('mazegen.js', 'png.js');

const ready = createMazegen().then((module) => new module.WebMaze());

function rgba(maze) {
  const columns = maze.columns();
  const rows = maze.rows();
  const cells = maze.cells();
  const palette = maze.palette();
  const colours = [0, 1, 2].map((i) => palette.get(i));
  palette.delete();
  const pixels = new Uint32Array(columns * rows);
  // ImageData is RGBA in memory order; a little-endian word holds it as ABGR.
  const words = colours.map((c) => (0xff000000 | ((c & 255) << 16) | (c & 0xff00) | ((c >> 16) & 255)) >>> 0);
  for (let i = 0; i < cells.length; i++) pixels[i] = words[cells[i]];
  return new ImageData(new Uint8ClampedArray(pixels.buffer), columns, rows);
}

onmessage = async (event) => {
  const { id, kind, args } = event.data;
  const maze = await ready;
  const progress = (line) => postMessage({ id, progress: line });
  if (kind === 'generate') {
    const error = maze.generate(args, progress);
    if (error) return postMessage({ id, error });
    const bitmap = await createImageBitmap(rgba(maze));
    postMessage({
      id, bitmap, columns: maze.columns(), rows: maze.rows(), seed: maze.seed(), difficulty: maze.difficulty(),
    }, [bitmap]);
  } else if (kind === 'svg') {
    const error = maze.svg(args);
    if (error) return postMessage({ id, error });
    postMessage({ id, blob: new Blob([maze.file().slice()], { type: 'image/svg+xml' }) });
  } else if (kind === 'png') {
    let error = maze.generate(args, progress);
    if (error) return postMessage({ id, error });
    const cells = maze.cells().slice();
    const palette = maze.palette();
    const colours = [0, 1, 2].map((i) => palette.get(i));
    palette.delete();
    const columns = maze.columns();
    const rows = maze.rows();
    const cellSize = maze.cellSize();
    error = maze.pngText(args);
    if (error) return postMessage({ id, error });
    const packed = new TextDecoder().decode(maze.file());
    const drawsPath = args.split('\n').includes('--solution');
    const blob = await encodePng(cells, columns, rows, cellSize, colours, drawsPath, packed);
    postMessage({ id, blob });
  }
};
