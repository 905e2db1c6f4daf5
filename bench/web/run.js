// The playground's numbers: what the page costs to fetch, how soon a visitor sees a script run,
// and how fast the engine runs in Chromium against the native program.
//   - size: every file the page fetches, raw and gzipped (zlib's default level, as a server
//     compresses), the module (linescript.js + linescript.wasm) apart;
//   - first result: from the start of navigation to the default script's first output in the
//     console pane, with Run clicked as soon as it is enabled; each load in a new browser
//     context (nothing cached), served from the loopback address;
//   - workloads: a workload of bench/workloads run in the page (Run clicked to the run's end,
//     in one page) and by the native program, in turn, after one run of each; medians, and
//     the page's first run apart; both must print the same;
//   - check: the checker's worker checking a 10,000-line script, as it reports its own time
//     (the call of the module's check, without the messages between the page and the worker).
// Usage: node bench/web/run.js PAGE_DIR NATIVE_PROGRAM [--runs N] [--loads N] [--workload NAME]...
//        [--verbose] [--quick]   (--runs: timed runs of each workload, default 10; --loads: page
//        loads, default 10; --workload: count unless named, one that reads no input; --verbose:
//        every run's time; --quick: one run and one load, outputs checked, no verdicts)
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const REPOSITORY = path.resolve(__dirname, '../..');
const {serve, launchChromium, setEditor, timeRun} =
    require(path.join(REPOSITORY, 'tests/web/page_helpers.js'));
const {median, Native} = require(path.join(REPOSITORY, 'tests/web/native_program.js'));
const Cp936 = require(path.join(REPOSITORY, 'web/cp936.js'));

const SIZE_BUDGET = 200 * 1024; // page and module together, gzipped
const SPEED_TARGET = 2; // the page's time over the native program's
const MODULE_FILES = ['linescript.js', 'linescript.wasm'];
const CHECK_TARGET = 50; // ms for the check of a 10,000-line script

function parseArguments(argv) {
  const options = {runs: 10, loads: 10, workloads: [], verbose: false, quick: false};
  const rest = [];
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === '--runs') options.runs = Number(argv[++i]);
    else if (argv[i] === '--loads') options.loads = Number(argv[++i]);
    else if (argv[i] === '--workload') options.workloads.push(argv[++i]);
    else if (argv[i] === '--verbose') options.verbose = true;
    else if (argv[i] === '--quick') options.quick = true;
    else rest.push(argv[i]);
  }
  if (rest.length !== 2 || !(options.runs > 0) || !(options.loads > 0)) {
    console.error('usage: node bench/web/run.js PAGE_DIR NATIVE_PROGRAM [--runs N] [--loads N]' +
                  ' [--workload NAME]... [--verbose] [--quick]');
    process.exit(2);
  }
  if (!options.workloads.length) options.workloads = ['count'];
  if (options.quick) options.runs = options.loads = 1;
  [options.pageDir, options.native] = rest.map((p) => path.resolve(p));
  return options;
}

const kb = (bytes) => (bytes / 1024).toFixed(1);

// Every file under the page directory (the examples are fetched only when picked).
function sizes(pageDir) {
  const rows = [];
  const walk = (directory) => {
    for (const name of fs.readdirSync(directory).sort()) {
      const file = path.join(directory, name);
      if (fs.statSync(file).isDirectory()) walk(file);
      else {
        const data = fs.readFileSync(file);
        rows.push({name: path.relative(pageDir, file), raw: data.length,
                   gzipped: zlib.gzipSync(data).length});
      }
    }
  };
  walk(pageDir);
  return rows;
}

function reportSizes(rows) {
  console.log('== size (KiB; gzipped at zlib\'s default level)');
  const loaded = rows.filter((r) => !r.name.startsWith('examples'));
  for (const r of loaded)
    console.log(`${r.name.padEnd(18)} ${kb(r.raw).padStart(7)} ${kb(r.gzipped).padStart(7)}`);
  const total = (list) => list.reduce((s, r) => s + r.gzipped, 0);
  const module = total(loaded.filter((r) => MODULE_FILES.includes(r.name)));
  const all = total(loaded);
  console.log(`module gzipped: ${kb(module)} KiB; page and module gzipped: ${kb(all)} KiB` +
              ` (budget ${kb(SIZE_BUDGET)} KiB: ${all < SIZE_BUDGET ? 'within' : 'OVER'})`);
  return {module, all};
}

// In every new page: click Run the moment it is enabled, and note when the console pane first
// shows output (times from the start of navigation, performance.now()'s origin).
function firstResultProbe() {
  window.__firstResult = {};
  document.addEventListener('DOMContentLoaded', () => {
    const run = document.getElementById('run');
    const output = document.getElementById('output');
    const note = window.__firstResult;
    new MutationObserver((_, observer) => {
      if (!note.ready && !run.disabled) {
        note.ready = performance.now();
        run.click();
      }
      if (!note.output && output.textContent.length) {
        note.output = performance.now();
        observer.disconnect();
      }
    }).observe(document.body, {subtree: true, childList: true, attributes: true, characterData: true});
  });
}

async function firstResult(browser, base, loads) {
  const ready = [], output = [];
  for (let i = 0; i < loads; ++i) {
    const context = await browser.newContext({viewport: {width: 1200, height: 800}});
    const page = await context.newPage();
    await page.addInitScript(firstResultProbe);
    await page.goto(base);
    await page.waitForFunction(() => window.__firstResult.output !== undefined);
    const note = await page.evaluate(() => window.__firstResult);
    ready.push(note.ready);
    output.push(note.output);
    await context.close();
  }
  const spread = (list) =>
    `${median(list).toFixed(0)}  (${Math.min(...list).toFixed(0)} to ${Math.max(...list).toFixed(0)})`;
  console.log(`== first result (ms from the start of navigation, median of ${loads} loads,` +
              ' each in a new context)');
  console.log(`Run enabled (module loaded):  ${spread(ready)}`);
  console.log(`first output in the console:  ${spread(output)}`);
  return median(output);
}

// Native and page runs alternate, so that both see the same load on a shared machine.
async function workloads(browser, base, options, codec) {
  const context = await browser.newContext({viewport: {width: 1200, height: 800}});
  const page = await context.newPage();
  await page.goto(base);
  await page.waitForSelector('body[data-engine="ready"]');
  console.log(`== workloads (s, medians of ${options.runs} runs, native and page in turn, after one` +
              ` of each; page: Run clicked to the run's end; first: the page's first run)`);
  console.log('workload  native s  page first s  page s  ratio');
  const ratios = {};
  for (const name of options.workloads) {
    const script = fs.readFileSync(path.join(REPOSITORY, 'bench/workloads', name + '.txt'));
    const native = new Native(options.native, name, script);
    try {
      await setEditor(page, codec.decode(script).text);
      const nativeTimes = [], pageTimes = [];
      let printed;
      for (let i = 0; i <= options.runs; ++i) {
        const run = native.run();
        printed = run.stdout;
        nativeTimes.push(run.seconds);
        pageTimes.push((await timeRun(page)) / 1000);
      }
      const shown = await page.textContent('#output');
      if (shown !== codec.decode(printed).text)
        throw new Error(`${name}: the page printed ${JSON.stringify(shown)}`);
      nativeTimes.shift();
      const first = pageTimes.shift();
      const nativeSeconds = median(nativeTimes), pageSeconds = median(pageTimes);
      ratios[name] = pageSeconds / nativeSeconds;
      const within = ratios[name] <= SPEED_TARGET ? 'within' : 'OVER';
      const verdict = name === 'count' && !options.quick ? ` (target ${SPEED_TARGET}: ${within})` : '';
      console.log(`${name.padEnd(9)} ${nativeSeconds.toFixed(3).padStart(8)}  ${first.toFixed(3).padStart(12)}` +
                  `  ${pageSeconds.toFixed(3).padStart(6)}  ${ratios[name].toFixed(2)}${verdict}`);
      if (options.verbose) {
        console.log(`  native: ${nativeTimes.map((t) => t.toFixed(3)).join(' ')}`);
        console.log(`  page:   ${pageTimes.map((t) => t.toFixed(3)).join(' ')}`);
      }
    } finally {
      native.close();
    }
  }
  await context.close();
  return ratios;
}

// A 10,000-line script as learners' scripts go (labels, loops, arithmetic, output, a slip now
// and then), checked again after each change of one character.
async function checkTime(browser, base, options) {
  const context = await browser.newContext({viewport: {width: 1200, height: 800}});
  const page = await context.newPage();
  await page.goto(base);
  await page.waitForSelector('body[data-check="done"]');
  const lines = ['set total 0', 'set i 0'];
  for (let k = 0; lines.length < 10000; ++k) {
    lines.push(`l${k}:`, 'add i i 1', `mul x i ${k % 9 + 1}`, 'add total total x',
               `if i less_then ${k * 3} goto l${k}`, `writeln "step ${k}: " total`,
               k % 50 === 0 ? 'writln total' : 'write ""', `div y total ${k + 2}`, 'writeln y');
  }
  const runs = options.quick ? 1 : options.runs;
  const times = [];
  for (let i = 0; i <= runs; ++i) {
    await setEditor(page, lines.join('\n') + '\n' + 'x'.repeat(i % 2) + '\n');
    await page.waitForSelector('body[data-check="done"]');
    times.push(Number(await page.getAttribute('#problems', 'data-ms')));
  }
  times.shift();
  const ms = median(times);
  const verdict = options.quick ? '' : ` (target ${CHECK_TARGET}: ${ms <= CHECK_TARGET ? 'within' : 'OVER'})`;
  console.log(`== check: the worker's check of ${lines.length} lines, median of ${runs}: ${ms.toFixed(1)} ms${verdict}`);
  if (options.verbose) console.log(`  ${times.map((t) => t.toFixed(1)).join(' ')}`);
  await context.close();
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  const codec = new Cp936(fs.readFileSync(path.join(options.pageDir, 'cp936.bin')).buffer);
  reportSizes(sizes(options.pageDir));
  const server = await serve(options.pageDir);
  const base = `http://127.0.0.1:${server.address().port}/`;
  const browser = await launchChromium();
  try {
    const load = () => os.loadavg()[0].toFixed(1);
    console.log(`chromium ${browser.version()}, node ${process.version},` +
                ` ${os.cpus().length} cores (${os.cpus()[0].model}), load average ${load()}`);
    await firstResult(browser, base, options.loads);
    await workloads(browser, base, options, codec);
    await checkTime(browser, base, options);
    console.log(`load average at the end: ${load()}`);
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
