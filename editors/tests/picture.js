// The extension README's picture: a script highlighted by the grammar, with the language
// server's marks on it, rendered to HTML and screenshotted in headless Chromium.
// Usage: node picture.js SERVER OUT.png
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {spawnSync} = require('child_process');
const {loadGrammar, highlight} = require('./highlight.js');
const {Client} = require('../../tests/lsp/lsp_client.js');

const [server, out] = process.argv.slice(2).map((p) => path.resolve(p));

const SCRIPT = [
  'writeln "简单计算器"',
  'write "请输入两个数："',
  'read a b',
  'set count 0',
  'add total a b',
  'if total greater_than 100 goto big',
  'wirteln "合计：" total',
  'goto end',
  'big:',
  'writeln "太大了：" total；',
  'end:',
  '',
].join('\n');

// Colours of VS Code's dark theme, by the first scope prefix that matches.
const COLOURS = [
  ['invalid', '#f44747'], ['entity.name.label', '#4ec9b0'], ['keyword.control', '#c586c0'],
  ['keyword.operator', '#569cd6'], ['support.function', '#dcdcaa'],
  ['entity.name.function', '#dcdcaa'], ['string', '#ce9178'], ['constant.numeric', '#b5cea8'],
  ['variable', '#9cdcfe'], ['punctuation', '#d4d4d4'],
];

const html = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

function colourOf(scopes) {
  for (const scope of [...scopes].reverse())
    for (const [prefix, colour] of COLOURS) if (scope.startsWith(prefix)) return colour;
  return '#d4d4d4';
}

function render(lines, marks) {
  const rows = lines.map((line, n) => {
    // Each 16-bit unit's colour and mark, then runs of the same.
    const colour = new Array(line.text.length).fill('#d4d4d4');
    for (const t of line.tokens) colour.fill(colourOf(t.scopes), t.start, t.start + t.text.length);
    const mark = new Array(line.text.length).fill('');
    for (const m of marks) {
      if (m.range.start.line !== n) continue;
      mark.fill(m.severity === 1 ? 'error' : 'warning', m.range.start.character,
                Math.max(m.range.end.character, m.range.start.character + 1));
    }
    let cells = '';
    for (let i = 0; i < line.text.length;) {
      let j = i + 1;
      while (j < line.text.length && colour[j] === colour[i] && mark[j] === mark[i]) j++;
      cells += `<span class="${mark[i]}" style="color:${colour[i]}">${html(line.text.slice(i, j))}</span>`;
      i = j;
    }
    return `<div class="row"><span class="number">${n + 1}</span><span class="code">${cells}</span></div>`;
  });
  const problems = marks.map((m) => `<div class="problem"><span class="icon ${m.severity === 1 ? 'e' : 'w'}">` +
    `${m.severity === 1 ? '⊗' : '⚠'}</span> ${html(m.message)} <span class="where">linescript(${html(String(m.code))}) ` +
    `[${m.range.start.line + 1}, ${m.range.start.character + 1}]</span></div>`).join('');
  return `<!doctype html><meta charset="utf-8"><style>
body { margin: 0; background: #1e1e1e; font: 15px/22px "DejaVu Sans Mono", "WenQuanYi Micro Hei Mono", "WenQuanYi Micro Hei", monospace; }
.editor { padding: 12px 0; }
.row { white-space: pre; }
.number { display: inline-block; width: 44px; padding-right: 18px; text-align: right; color: #858585; }
.error { text-decoration: underline wavy #f14c4c; text-decoration-skip-ink: none; text-underline-offset: 3px; }
.warning { text-decoration: underline wavy #cca700; text-decoration-skip-ink: none; text-underline-offset: 3px; }
.panel { border-top: 1px solid #414141; padding: 8px 16px; color: #cccccc; font-family: "DejaVu Sans", "WenQuanYi Micro Hei", sans-serif; font-size: 13px; }
.title { text-transform: uppercase; font-size: 11px; color: #e7e7e7; margin-bottom: 6px; }
.icon.e { color: #f14c4c; } .icon.w { color: #cca700; } .where { color: #8a8a8a; }
</style><div class="editor">${rows.join('')}</div><div class="panel"><div class="title">Problems</div>${problems}</div>`;
}

async function main() {
  const grammar = await loadGrammar();
  const client = new Client(server);
  await client.initialize({locale: 'zh-cn'});
  const {diagnostics} = await client.open('file:///work/calc.txt', SCRIPT);
  await client.stop();
  const page = render(highlight(grammar, SCRIPT), diagnostics);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'linescript-picture-'));
  try {
    const file = path.join(dir, 'preview.html');
    fs.writeFileSync(file, page);
    fs.mkdirSync(path.dirname(out), {recursive: true});
    const run = spawnSync('chromium', ['--headless', '--no-sandbox', '--disable-gpu', '--hide-scrollbars',
                                       `--user-data-dir=${path.join(dir, 'profile')}`,
                                       '--force-device-scale-factor=1', '--window-size=760,440',
                                       `--screenshot=${out}`, `file://${file}`], {timeout: 60000});
    if (run.status !== 0 || !fs.existsSync(out)) throw new Error(`chromium: ${run.stderr}`);
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
  console.log(`picture: ${out} (${diagnostics.length} marks)`);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
