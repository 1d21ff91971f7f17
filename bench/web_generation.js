// Times the page's WebAssembly engine (build/web/mazegen.js) under node against the
// native mazegen-cli in the same run: for each side and mode, the same maze made by both
// in turns (wasm, native, wasm, native ...), the median of each and the median of the
// pair-by-pair ratios. Both grow the maze and read it out a row at a time: the wasm
// engine into the page's cells, the tool as text to /dev/null (process start included).
//
//   node bench/web_generation.js PAGE_DIR MAZEGEN_CLI [runs] [sides...]
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const [pageDir, cli, runsText, ...sideTexts] = process.argv.slice(2);
const runs = Number(runsText || 5);
const sides = sideTexts.length ? sideTexts.map(Number) : [1024, 4096];
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

// The module's bytes handed over, as node's fetch takes no file paths.
const wasmBinary = fs.readFileSync(path.resolve(pageDir, 'mazegen.wasm'));
require(path.resolve(pageDir, 'mazegen.js'))({ wasmBinary }).then((module) => {
  const maze = new module.WebMaze();
  console.log('side   mode    wasm (ms)  native (ms)  wasm/native');
  for (const side of sides) {
    for (const mode of ['last', 'random']) {
      const wasm = [];
      const native = [];
      const ratios = [];
      for (let run = 0; run < runs; run++) {
        const seed = String(run + 1);
        const args = ['--size', `${side}x${side}`, '--mode', mode, '--seed', seed];
        let started = process.hrtime.bigint();
        const failed = maze.generate(args.join('\n'), undefined);
        if (failed) throw new Error(failed);
        wasm.push(Number(process.hrtime.bigint() - started) / 1e6);
        started = process.hrtime.bigint();
        execFileSync(cli, [...args, '-f', 'text', '-o', '/dev/null']);
        native.push(Number(process.hrtime.bigint() - started) / 1e6);
        ratios.push(wasm[run] / native[run]);
      }
      console.log(`${String(side).padEnd(6)} ${mode.padEnd(7)} ${median(wasm).toFixed(0).padStart(9)}  ` +
        `${median(native).toFixed(0).padStart(11)}  ${median(ratios).toFixed(2).padStart(11)}`);
    }
  }
});
