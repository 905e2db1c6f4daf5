// The VS Code extension: starts the bundled language server for linescript documents, and
// gives the commands "Use linescript for this file" and "Run this script".
'use strict';
const fs = require('fs');
const path = require('path');
const vscode = require('vscode');
const {LanguageClient} = require('vscode-languageclient/node');

let client;

// The bundled server for this platform, or the one the settings name.
function serverPath(context, settings = vscode.workspace.getConfiguration('linescript')) {
  const chosen = settings.get('server.path');
  if (chosen) return chosen;
  const folder = `${process.platform}-${process.arch}`;
  const name = process.platform === 'win32' ? 'linescript-lsp.exe' : 'linescript-lsp';
  const bundled = context.asAbsolutePath(path.join('server', folder, name));
  if (!fs.existsSync(bundled)) return undefined;
  // An unpacked .vsix may have lost the executable bit.
  if (process.platform !== 'win32' && (fs.statSync(bundled).mode & 0o111) === 0)
    fs.chmodSync(bundled, 0o755);
  return bundled;
}

// The script's program: the console program named after the script, beside it, as the program
// expects (calc.exe runs calc.txt). Made as a link (a copy on Windows) when missing; one of that
// name that is another program is left alone.
function programFor(script, program) {
  const dir = path.dirname(script);
  const base = path.basename(script).slice(0, -3); // "calc." of "calc.txt"
  const named = path.join(dir, base + 'exe');
  if (fs.existsSync(named)) {
    const same = process.platform === 'win32'
      ? fs.readFileSync(named).equals(fs.readFileSync(program))
      : fs.realpathSync(named) === fs.realpathSync(program);
    if (!same) throw new Error(`${named} exists and is not ${program}; rename one of them.`);
    return named;
  }
  if (process.platform === 'win32') fs.copyFileSync(program, named);
  else fs.symlinkSync(fs.realpathSync(program), named);
  return named;
}

// The console program from the settings, or linescript on the PATH.
function consoleProgram(settings = vscode.workspace.getConfiguration('linescript')) {
  const chosen = settings.get('program');
  if (chosen) return chosen;
  const name = process.platform === 'win32' ? 'linescript.exe' : 'linescript';
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, name);
    if (dir && fs.existsSync(candidate)) return candidate;
  }
  return undefined;
}

// The terminal that runs `named` itself, in its own folder, with no shell between: whatever
// shell the person uses, no quoting can go wrong, and the program is started by the full path
// of its script's name, which is how it finds the script.
function terminalOptions(named) {
  return {name: path.basename(named), cwd: path.dirname(named), shellPath: named, shellArgs: []};
}

async function runScript() {
  const editor = vscode.window.activeTextEditor;
  if (!editor || editor.document.isUntitled || !editor.document.fileName.endsWith('.txt')) {
    vscode.window.showErrorMessage('Run this script: save the script as a .txt file first.');
    return;
  }
  await editor.document.save();
  const program = consoleProgram();
  if (!program) {
    vscode.window.showErrorMessage(
      'Run this script: the linescript program was not found; set linescript.program.');
    return;
  }
  let named;
  try {
    named = programFor(editor.document.fileName, program);
  } catch (e) {
    vscode.window.showErrorMessage(`Run this script: ${e.message}`);
    return;
  }
  vscode.window.createTerminal(terminalOptions(named)).show();
}

// The current file becomes a linescript document, now and when next opened (the setting
// files.associations of the workspace, or of the user without a workspace); a file without
// changes is read again, in code page 936.
async function useForFile() {
  const editor = vscode.window.activeTextEditor;
  if (!editor) return;
  const document = await vscode.languages.setTextDocumentLanguage(editor.document, 'linescript');
  if (document.isUntitled) return;
  const folder = vscode.workspace.getWorkspaceFolder(document.uri);
  const pattern = folder ? path.relative(folder.uri.fsPath, document.fileName).split(path.sep).join('/')
                         : document.fileName;
  const files = vscode.workspace.getConfiguration('files', document.uri);
  const associations = {...(files.get('associations') || {}), [pattern]: 'linescript'};
  await files.update('associations', associations,
                     folder ? vscode.ConfigurationTarget.WorkspaceFolder
                            : vscode.ConfigurationTarget.Global);
  if (!document.isDirty) await vscode.commands.executeCommand('workbench.action.files.revert');
}

function activate(context) {
  context.subscriptions.push(
    vscode.commands.registerCommand('linescript.useForFile', useForFile),
    vscode.commands.registerCommand('linescript.run', runScript));
  const command = serverPath(context);
  if (!command) {
    vscode.window.showWarningMessage(
      `linescript: no language server for ${process.platform}-${process.arch}; set linescript.server.path.`);
    return;
  }
  client = new LanguageClient('linescript', 'linescript', {command, args: ['--stdio']},
                              {documentSelector: [{language: 'linescript'}]});
  client.start();
  context.subscriptions.push({dispose: () => client && client.stop()});
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = {activate, deactivate, programFor, serverPath, terminalOptions};
