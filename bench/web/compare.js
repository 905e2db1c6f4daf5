// Builds of the playground side by side: the compute workloads of bench/workloads run in each of
// several pages (Run clicked to the run's end, each page in its own context of one headless
// Chromium) or, with --node, by each of their modules loaded into one node process, and by the
// native program, in rounds: each round runs every program once, the order rotated by one from
// round to round. The machine's speed drifts by whole factors from minute to minute on a shared
// host, so the figures to read are the medians of the per-round ratios, against the first page
// and against the native program, with the load before and after.
// Usage: node bench/web/compare.js NATIVE_PROGRAM PAGE_DIR... [--rounds N] [--loads N] [--node]
//        [--workload NAME]... [--verbose]   (--rounds: rounds in each load, default 9; --loads:
//        new pages, or under node new modules, default 3; --workload: count, arith, float and
//        primes unless named; --verbose: every run's time in ms)
// A page dir is what `tools/web.sh build` makes (build/web); under node only its linescript.js
// and linescript.wasm are used. Every program must print what the native program prints.
'use strict';
const fs = require('fs');
const path = require('path');

const REPOSITORY = path.resolve(__dirname, '../..');
const Cp936 = require(path.join(REPOSITORY, 'web/cp936.js'));
const {median, Native} = require(path.join(REPOSITORY, 'tests/web/native_program.js'));

function parseArguments(argv) {
  const options = {rounds: 9, loads: 3, node: false, workloads: [], verbose: false};
  const rest = [];
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === '--rounds') options.rounds = Number(argv[++i]);
    else if (argv[i] === '--loads') options.loads = Number(argv[++i]);
    else if (argv[i] === '--node') options.node = true;
    else if (argv[i] === '--workload') options.workloads.push(argv[++i]);
    else if (argv[i] === '--verbose') options.verbose = true;
    else rest.push(argv[i]);
  }
  if (rest.length < 2 || !(options.rounds > 0) || !(options.loads > 0)) {
    console.error('usage: node bench/web/compare.js NATIVE_PROGRAM PAGE_DIR... [--rounds N]' +
                  ' [--loads N] [--node] [--workload NAME]... [--verbose]');
    process.exit(2);
  }
  if (!options.workloads.length) options.workloads = ['count', 'arith', 'float', 'primes'];
  options.native = path.resolve(rest[0]);
  options.pageDirs = rest.slice(1).map((p) => path.resolve(p));
  return options;
}

const seconds = (began) => Number(process.hrtime.bigint() - began) / 1e9;
const load = () => fs.readFileSync('/proc/loadavg', 'utf8').trim();

// A page's module under node, warmed up as the page's worker warms it.
async function nodeModule(pageDir) {
  const createLinescript = require(path.join(pageDir, 'linescript.js'));
  const module = await createLinescript({wasmBinary: fs.readFileSync(path.join(pageDir, 'linescript.wasm'))});
  module.onReport = (report) => { module.printed += report.report; };
  module.onOutput = (text) => { module.printed += text; };
  module.waitInput = async () => -1;
  module.takeInput = () => {};
  await module.runScript('set i 0\nloop:\nadd i i 1\nif i less_then 100000 goto loop\n');
  return {
    async set(text) { this.text = text; },
    async run() {
      module.printed = '';
      const began = process.hrtime.bigint();
      await module.runScript(this.text);
      return {seconds: seconds(began), printed: module.printed};
    },
    async close() {},
  };
}

// A page in a new context of the browser, its engine ready.
async function chromiumPage(browser, base, helpers) {
  const context = await browser.newContext({viewport: {width: 1200, height: 800}});
  const page = await context.newPage();
  await page.goto(base);
  await page.waitForSelector('body[data-engine="ready"]');
  return {
    set: (text) => helpers.setEditor(page, text),
    async run() {
      const ms = await helpers.timeRun(page);
      return {seconds: ms / 1000, printed: await page.textContent('#output')};
    },
    close: () => context.close(),
  };
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  const codec = new Cp936(fs.readFileSync(path.join(REPOSITORY, 'build/web/cp936.bin')).buffer);
  const names = options.pageDirs.map((d) => path.relative(process.cwd(), d) || d);
  let browser = null, helpers = null;
  const servers = [];
  if (!options.node) {
    helpers = require(path.join(REPOSITORY, 'tests/web/page_helpers.js'));
    browser = await helpers.launchChromium();
    for (const dir of options.pageDirs) servers.push(await helpers.serve(dir));
  }
  try {
    console.log(`${options.node ? `node ${process.version}` : `chromium ${browser.version()}`},` +
                ` ${options.loads} loads of ${options.rounds} rounds; load average before: ${load()}`);
    const scripts = options.workloads.map((name) =>
      ({name, bytes: fs.readFileSync(path.join(REPOSITORY, 'bench/workloads', name + '.txt'))}));
    const times = scripts.map(() => options.pageDirs.map(() => []).concat([[]]));
    for (let l = 0; l < options.loads; ++l) {
      const pages = [];
      for (let k = 0; k < options.pageDirs.length; ++k) {
        pages.push(options.node ? await nodeModule(options.pageDirs[k])
                                : await chromiumPage(browser, `http://127.0.0.1:${servers[k].address().port}/`, helpers));
      }
      for (const [w, script] of scripts.entries()) {
        const text = codec.decode(script.bytes).text;
        const native = new Native(options.native, script.name, script.bytes);
        try {
          for (const page of pages) await page.set(text);
          const programs = [...pages, native];
          const expected = codec.decode((await native.run()).stdout).text;
          for (const [k, page] of pages.entries()) {
            const printed = (await page.run()).printed; // and a run of each before the rounds
            if (printed !== expected) throw new Error(`${script.name}: ${names[k]} printed ${JSON.stringify(printed)}`);
          }
          for (let r = 0; r < options.rounds; ++r) {
            for (let j = 0; j < programs.length; ++j) {
              const k = (j + r) % programs.length;
              times[w][k].push((await programs[k].run()).seconds);
            }
          }
        } finally {
          native.close();
        }
      }
      for (const page of pages) await page.close();
    }
    const ratios = (a, b) => median(a.map((t, i) => t / b[i])).toFixed(2);
    console.log('workload  ' + names.map((n) => `${n} s`).join('  ') + '  native s  | over the first' +
                ' | over native');
    for (const [w, script] of scripts.entries()) {
      const native = times[w][names.length];
      const pages = times[w].slice(0, names.length);
      console.log(`${script.name.padEnd(9)} ` + times[w].map((t) => median(t).toFixed(4)).join('  ') +
                  `  | ${pages.slice(1).map((t) => ratios(t, pages[0])).join(' ') || '-'}` +
                  ` | ${pages.map((t) => ratios(t, native)).join(' ')}`);
      if (options.verbose) {
        for (const [k, t] of times[w].entries())
          console.log(`  ${(names[k] || 'native')}: ${t.map((s) => (s * 1000).toFixed(0)).join(' ')}`);
      }
    }
    console.log(`load average after: ${load()}`);
  } finally {
    if (browser) await browser.close();
    for (const server of servers) server.close();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
