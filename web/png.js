// PNG files as mazegen-cli writes them: an indexed-colour picture of the fewest bits
// (1 bit a pixel for wall and passage, 2 with the solution's colour), cellSize pixels
// a cell, and the tool's settings as text chunks before the image data, so that
// `mazegen-cli --like` makes the maze again. The browser's deflate ("deflate" is the
// zlib stream that PNG's image data is) does the compression.
'use strict';

const pngCrcTable = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function pngChunk(type, data) {
  const chunk = new Uint8Array(12 + data.length);
  const view = new DataView(chunk.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; i++) chunk[4 + i] = type.charCodeAt(i);
  chunk.set(data, 8);
  let crc = 0xffffffff;
  for (let i = 4; i < 8 + data.length; i++) crc = pngCrcTable[(crc ^ chunk[i]) & 0xff] ^ (crc >>> 8);
  view.setUint32(8 + data.length, (crc ^ 0xffffffff) >>> 0);
  return chunk;
}

// One metadata entry: tEXt where the value is ASCII, otherwise an uncompressed iTXt
// holding it as UTF-8 (with empty language and translated keyword), as libpng writes them.
function pngTextChunk(key, valueBytes) {
  const keyBytes = Array.from(key, (c) => c.charCodeAt(0));
  const ascii = valueBytes.every((b) => b < 128);
  const head = ascii ? [...keyBytes, 0] : [...keyBytes, 0, 0, 0, 0, 0];
  const data = new Uint8Array(head.length + valueBytes.length);
  data.set(head, 0);
  data.set(valueBytes, head.length);
  return pngChunk(ascii ? 'tEXt' : 'iTXt', data);
}

// "key=value key=value" with %XX escapes (the tool's packed metadata) into entries of
// key and value bytes.
function unpackMetadata(packed) {
  return packed.split(' ').filter((word) => word).map((word) => {
    const equals = word.indexOf('=');
    const value = word.slice(equals + 1);
    const bytes = [];
    for (let i = 0; i < value.length; i++) {
      if (value[i] === '%') {
        bytes.push(parseInt(value.slice(i + 1, i + 3), 16));
        i += 2;
      } else {
        bytes.push(value.charCodeAt(i));
      }
    }
    return [word.slice(0, equals), bytes];
  });
}

// cells: one byte a cell, 0 wall, 1 passage, 2 solution; palette: [wall, passage, path]
// as 0xRRGGBB. Returns a Blob.
async function encodePng(cells, columns, rows, cellSize, palette, drawsPath, packedMetadata) {
  const bits = drawsPath ? 2 : 1;
  const width = columns * cellSize;
  const height = rows * cellSize;
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  header[8] = bits;
  header[9] = 3; // indexed colour
  const colours = drawsPath ? palette.slice(0, 3) : palette.slice(0, 2);
  const plte = new Uint8Array(colours.length * 3);
  colours.forEach((c, i) => plte.set([(c >> 16) & 255, (c >> 8) & 255, c & 255], i * 3));

  // Each pixel row: filter byte 0 (none), then the pixels packed high bit first.
  const rowBytes = 1 + Math.ceil((width * bits) / 8);
  const stream = new CompressionStream('deflate');
  const compressed = new Response(stream.readable).blob();
  const writer = stream.writable.getWriter();
  const perCell = 8 / bits;
  for (let y = 0; y < rows; y++) {
    const line = new Uint8Array(rowBytes);
    const base = y * columns;
    for (let x = 0; x < columns; x++) {
      const value = cells[base + x];
      for (let i = 0; i < cellSize; i++) {
        const pixel = x * cellSize + i;
        line[1 + Math.floor(pixel / perCell)] |= value << (8 - bits - (pixel % perCell) * bits);
      }
    }
    const rowsOut = new Uint8Array(rowBytes * cellSize);
    for (let i = 0; i < cellSize; i++) rowsOut.set(line, i * rowBytes);
    await writer.write(rowsOut);
  }
  await writer.close();
  const idat = new Uint8Array(await (await compressed).arrayBuffer());

  const parts = [new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    pngChunk('IHDR', header), pngChunk('PLTE', plte)];
  for (const [key, value] of unpackMetadata(packedMetadata)) parts.push(pngTextChunk(key, value));
  parts.push(pngChunk('IDAT', idat), pngChunk('IEND', new Uint8Array(0)));
  return new Blob(parts, { type: 'image/png' });
}
