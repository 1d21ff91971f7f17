// The maze page: the window's settings and modes, in Russian or English, growing mazes
// in a worker (worker.js) with mazegen-cli's engine, drawing them one pixel a cell on a
// canvas scaled by whole device pixels, and sharing, downloading and printing them.
'use strict';

const TEXTS = {
  ru: {
    title: 'Генератор лабиринта', language: 'Язык',
    mode: 'Текущий коридор, из которого генерировать следующий коридор',
    modeLast: 'Последний сгенерированный', modeRandom: 'Случайный с заданной вероятностью',
    length: 'Количество клеток в длину', width: 'Количество клеток в ширину',
    continue: 'Вероятность продолжения коридора из текущего, %',
    sameDirection: 'Вероятность продолжения коридора в том же направлении, %',
    attempts: 'Количество попыток генерировать из текущего коридора',
    seed: 'Зерно (пусто — случайное)', openings: 'Входы', openingsNone: 'Нет',
    openingsCorners: 'По углам', openingsLongest: 'Дальше всего друг от друга',
    solution: 'Показать решение', answer: 'При печати — ответ на следующей странице',
    centre: 'Вход в центре, выход на краю', shape: 'Форма', shapeNone: 'Прямоугольник',
    shapeCircle: 'Круг', shapeRing: 'Кольцо', shapeDiamond: 'Ромб',
    loops: 'Петли: доля тупиков, открытых в соседний коридор, %',
    pick: 'Какой лабиринт взять', pickSeed: 'Лабиринт этого зерна',
    pickHardest: 'Самый трудный из N', pickEasiest: 'Самый лёгкий из N',
    pickEasy: 'Лёгкий лабиринт', pickMedium: 'Средний лабиринт', pickHard: 'Трудный лабиринт',
    levels: { easy: 'лёгкий', medium: 'средний', hard: 'трудный' },
    candidates: 'N — сколько лабиринтов сравнить (зерно, зерно + 1, …)',
    difficulty: (d) => `Сложность: ${d} из 100`,
    kept: (hardest, n, s) => `${hardest ? 'самый трудный' : 'самый лёгкий'} из ${n}, зерно ${s}`,
    keptLevel: (level, s) => `${level}, зерно ${s}`,
    generate: 'Сгенерировать лабиринт', downloadSvg: 'Скачать SVG', downloadPng: 'Скачать PNG',
    print: 'Печать', share: 'Ссылка на этот лабиринт',
    caption: (c, r, s, d) => `Лабиринт ${c} × ${r} клеток, зерно ${s}${d >= 0 ? `, сложность ${d}` : ''}`,
    answerCaption: (c, r, s) => `Ответ: лабиринт ${c} × ${r} клеток, зерно ${s}`,
    growing: (n, t) => `Растёт лабиринт: ${n} клеток прорублено, ${t} с`,
    solving: (t) => `Ищется путь, ${t} с`, working: 'Лабиринт растёт…', preparing: 'Готовится файл…',
    done: (c, r, ms) => `Готово: ${c} × ${r} клеток за ${ms} мс`, failed: 'Лабиринт не сделан: см. сообщение у поля',
  },
  en: {
    title: 'Maze generator', language: 'Language',
    mode: 'Current corridor to grow the next corridor from',
    modeLast: 'The last generated one', modeRandom: 'A random one with the given probability',
    length: 'Number of cells in length', width: 'Number of cells in width',
    continue: 'Probability of going on from the current corridor, %',
    sameDirection: 'Probability of going on in the same direction, %',
    attempts: 'Number of attempts to grow from the current corridor',
    seed: 'Seed (empty: a random one)', openings: 'Doors', openingsNone: 'None',
    openingsCorners: 'In the corners', openingsLongest: 'Farthest apart',
    solution: 'Show the solution', answer: 'When printing, the answer on the next page',
    centre: 'Start in the centre, exit at the edge', shape: 'Shape', shapeNone: 'Rectangle',
    shapeCircle: 'Circle', shapeRing: 'Ring', shapeDiamond: 'Diamond',
    loops: 'Loops: share of dead ends opened into a neighbouring corridor, %',
    pick: 'Which maze to take', pickSeed: 'The maze of this seed',
    pickHardest: 'The hardest of N', pickEasiest: 'The easiest of N',
    pickEasy: 'An easy maze', pickMedium: 'A medium maze', pickHard: 'A hard maze',
    levels: { easy: 'easy', medium: 'medium', hard: 'hard' },
    candidates: 'N: how many mazes to compare (seed, seed + 1, …)',
    difficulty: (d) => `Difficulty: ${d} of 100`,
    kept: (hardest, n, s) => `the ${hardest ? 'hardest' : 'easiest'} of ${n}, seed ${s}`,
    keptLevel: (level, s) => `${level}, seed ${s}`,
    generate: 'Generate maze', downloadSvg: 'Download SVG', downloadPng: 'Download PNG',
    print: 'Print', share: 'Link to this maze',
    caption: (c, r, s, d) => `Maze of ${c} × ${r} cells, seed ${s}${d >= 0 ? `, difficulty ${d}` : ''}`,
    answerCaption: (c, r, s) => `Answer: maze of ${c} × ${r} cells, seed ${s}`,
    growing: (n, t) => `Growing: ${n} cells carved, ${t} s`,
    solving: (t) => `Finding the way, ${t} s`, working: 'The maze is growing…', preparing: 'Making the file…',
    done: (c, r, ms) => `Done: ${c} × ${r} cells in ${ms} ms`, failed: 'No maze: see the message beside the field',
  },
};

const FIELDS = ['length', 'width', 'continue', 'same-direction', 'attempts', 'seed', 'loops', 'candidates'];
// The options whose messages go beside another control: --start centre is the centre box,
// the number of mazes --hardest-of and --easiest-of compare is the N box.
const FIELD_OF_OPTION = {
  start: 'centre', 'hardest-of': 'candidates', 'easiest-of': 'candidates', difficulty: 'candidates',
};
// The levels --difficulty takes, offered beside the hardest and easiest of N.
const LEVELS = ['easy', 'medium', 'hard'];
const $ = (id) => document.getElementById(id);
let language = 'ru';
let shown = null; // {args, columns, rows, seed, difficulty, pick}
let worker = null;
let busy = null; // the request the worker is on
let nextId = 1;

function t() { return TEXTS[language]; }

function setLanguage(lang) {
  language = lang in TEXTS ? lang : 'en';
  document.documentElement.lang = language;
  $('language').value = language;
  for (const element of document.querySelectorAll('[data-text]')) {
    element.textContent = t()[element.dataset.text];
  }
  document.title = t().title;
  if (shown) showCaptions();
}

function mode() { return document.querySelector('input[name="mode"]:checked').value; }

function modeChanged() {
  const random = mode() === 'random';
  $('continue').disabled = !random;
  $('continue-label').classList.toggle('disabled', !random);
  // A maze grown from the centre has one door, at the edge farthest from it.
  $('openings').disabled = $('centre').checked;
  const picking = $('pick').value === 'hardest' || $('pick').value === 'easiest';
  $('candidates').disabled = !picking;
  $('candidates-label').classList.toggle('disabled', !picking);
}

// The tool's arguments for the settings on the page, one a line.
function toolArguments(withSolution) {
  const args = ['--length', $('length').value, '--width', $('width').value,
    '--continue', $('continue').value, '--same-direction', $('same-direction').value,
    '--attempts', $('attempts').value, '--mode', mode(), '--seed', $('seed').value];
  const shape = $('shape').value;
  if (shape !== 'none') args.push('--shape', shape);
  let openings = $('openings').value;
  if ($('centre').checked) {
    args.push('--start', 'centre');
    openings = 'centre';
  }
  // Corners are for plain mazes grown from the corner; on a shape, the farthest apart.
  if (withSolution && openings === 'none') openings = shape === 'none' ? 'corners' : 'longest';
  if (openings !== 'none') args.push('--openings', openings);
  if ($('loops').value.trim() !== '0') args.push('--loops', $('loops').value);
  const pick = $('pick').value;
  if (LEVELS.includes(pick)) args.push('--difficulty', pick);
  else if (pick !== 'seed') args.push(`--${pick}-of`, $('candidates').value);
  if (withSolution) args.push('--solution');
  return args;
}

function shellWord(word) {
  return /^[A-Za-z0-9_@%+=:,./-]+$/.test(word) ? word : `'${word.replace(/'/g, "'\\''")}'`;
}

function clearErrors() {
  for (const element of document.querySelectorAll('.error')) element.textContent = '';
  for (const element of document.querySelectorAll('[aria-invalid]')) element.removeAttribute('aria-invalid');
}

// "field\tmessage" from the worker: the tool's message beside its field.
function showError(problem) {
  const tab = problem.indexOf('\t');
  const field = FIELD_OF_OPTION[problem.slice(0, tab)] || problem.slice(0, tab);
  const message = problem.slice(tab + 1);
  const target = $(`${field}-error`) || $('other-error');
  target.textContent = message;
  const input = $(field);
  if (input) {
    input.setAttribute('aria-invalid', 'true');
    if (!input.disabled) input.focus();
  }
  document.body.dataset.state = 'error';
  $('status').textContent = t().failed;
  $('progress').hidden = true;
}

function startWorker() {
  worker = new Worker('worker.js');
  worker.onmessage = (event) => {
    const message = event.data;
    if (!busy || message.id !== busy.id) return;
    if (message.progress !== undefined) return showProgress(message.progress);
    const request = busy;
    busy = null;
    $('progress').hidden = true;
    if (message.error) return showError(message.error);
    request.done(message);
  };
}

// Sends one request; a new one ends the one the worker is on, by a fresh worker.
function ask(kind, args, done) {
  if (busy) {
    worker.terminate();
    startWorker();
  }
  busy = { id: nextId++, done };
  $('progress').hidden = false;
  worker.postMessage({ id: busy.id, kind, args: args.join('\n') });
}

function showProgress(text) {
  const line = text.replace(/\r|\x1b\[K|\n/g, '');
  let match = line.match(/growing, (\d+) cells carved, [\d.]+ M\/s, ([\d.]+) s/);
  if (match) $('status').textContent = t().growing(Number(match[1]).toLocaleString(language), match[2]);
  match = line.match(/solving, ([\d.]+) s/);
  if (match) $('status').textContent = t().solving(match[1]);
}

function randomSeed() {
  return String(crypto.getRandomValues(new Uint32Array(1))[0]);
}

function shareAddress() {
  const params = new URLSearchParams();
  for (const field of FIELDS) params.set(field, $(field).value);
  params.set('mode', mode());
  params.set('openings', $('openings').value);
  if ($('centre').checked) params.set('centre', 'yes');
  params.set('shape', $('shape').value);
  params.set('pick', $('pick').value);
  if ($('solution').checked) params.set('solution', 'yes');
  if ($('answer').checked) params.set('answer', 'yes');
  params.set('lang', language);
  return `${location.pathname}?${params}`;
}

function generate() {
  clearErrors();
  if ($('seed').value.trim() === '') $('seed').value = randomSeed();
  const args = toolArguments($('solution').checked);
  history.replaceState(null, '', shareAddress());
  $('share').href = location.href;
  document.body.dataset.state = 'working';
  $('status').textContent = t().working;
  const started = performance.now();
  ask('generate', args, (result) => {
    shown = {
      args, columns: result.columns, rows: result.rows, seed: result.seed, difficulty: result.difficulty,
      pick: $('pick').value === 'seed' ? null
        : { level: LEVELS.includes($('pick').value) ? $('pick').value : null,
          hardest: $('pick').value === 'hardest', of: $('candidates').value },
    };
    draw($('maze'), result.bitmap);
    showCaptions();
    for (const id of ['download-svg', 'download-png', 'print']) $(id).disabled = false;
    $('status').textContent = t().done(result.columns, result.rows, Math.round(performance.now() - started));
    if ($('answer').checked) {
      ask('generate', toolArguments(true), (answer) => {
        draw($('answer-maze'), answer.bitmap);
        $('answer-sheet').hidden = false;
        document.body.dataset.state = 'done';
      });
    } else {
      $('answer-sheet').hidden = true;
      document.body.dataset.state = 'done';
    }
  });
}

function showCaptions() {
  const { columns, rows, seed, difficulty, pick } = shown;
  const command = `mazegen-cli ${shown.args.map(shellWord).join(' ')}`;
  $('caption').textContent = `${t().caption(columns, rows, seed, difficulty)} — ${command}`;
  $('answer-caption').textContent = t().answerCaption(columns, rows, seed);
  $('command').textContent = command;
  // The tool's statistics give a difficulty only to a maze with doors and without loops.
  $('difficulty').hidden = difficulty < 0;
  $('difficulty').dataset.score = difficulty < 0 ? '' : String(difficulty);
  $('difficulty').textContent = difficulty < 0 ? ''
    : t().difficulty(difficulty) + (!pick ? ''
      : pick.level ? ` (${t().keptLevel(t().levels[pick.level], seed)})`
        : ` (${t().kept(pick.hardest, pick.of.trim(), seed)})`);
}

function draw(canvas, bitmap) {
  canvas.width = bitmap.width;
  canvas.height = bitmap.height;
  canvas.getContext('2d').drawImage(bitmap, 0, 0);
  bitmap.close();
  fit(canvas);
}

// The largest size that fits the window and gives every cell the same whole number of
// device pixels (or, for a maze larger than the screen, one pixel a cell scaled down).
function fit(canvas) {
  if (canvas.width <= 1) return;
  const ratio = window.devicePixelRatio || 1;
  const room = $('result').clientWidth;
  const height = Math.max(200, window.innerHeight - 40);
  let scale = Math.min((room * ratio) / canvas.width, (height * ratio) / canvas.height);
  if (scale >= 1) scale = Math.floor(scale);
  canvas.style.width = `${(canvas.width * scale) / ratio}px`;
  canvas.style.height = `${(canvas.height * scale) / ratio}px`;
}

function download(kind) {
  if (!shown) return;
  $('status').textContent = t().preparing;
  ask(kind, shown.args, (result) => {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(result.blob);
    link.download = `maze-${shown.columns}x${shown.rows}-${shown.seed}.${kind}`;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    $('status').textContent = '';
  });
}

function loadAddress() {
  const params = new URLSearchParams(location.search);
  for (const field of FIELDS) if (params.has(field)) $(field).value = params.get(field);
  if (params.get('mode') === 'random') document.querySelector('input[value="random"]').checked = true;
  if (params.has('openings')) $('openings').value = params.get('openings');
  $('centre').checked = params.get('centre') === 'yes';
  if (params.has('shape')) $('shape').value = params.get('shape');
  if (params.has('pick')) $('pick').value = params.get('pick');
  $('solution').checked = params.get('solution') === 'yes';
  $('answer').checked = params.get('answer') === 'yes';
  const wanted = params.get('lang') || (navigator.language || 'en').slice(0, 2).toLowerCase();
  setLanguage(wanted);
  modeChanged();
  return params.has('seed');
}

$('settings').addEventListener('submit', (event) => {
  event.preventDefault();
  generate();
});
for (const radio of document.querySelectorAll('input[name="mode"]')) radio.addEventListener('change', modeChanged);
$('centre').addEventListener('change', modeChanged);
$('pick').addEventListener('change', modeChanged);
$('language').addEventListener('change', () => {
  setLanguage($('language').value);
  history.replaceState(null, '', shareAddress());
});
$('download-svg').addEventListener('click', () => download('svg'));
$('download-png').addEventListener('click', () => download('png'));
$('print').addEventListener('click', () => window.print());
window.addEventListener('resize', () => { fit($('maze')); fit($('answer-maze')); });
window.addEventListener('beforeprint', () => { fit($('maze')); });

startWorker();
loadAddress();
generate();
