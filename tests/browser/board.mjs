// A small planted board for the browser test: the sample board of
// examples/board with registrations and users added whose names are
// hostile (markup, a closing script tag, a formula) or code page 437 text,
// each registration close enough to one user to rank above the threshold.
import {execFileSync, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

// Board bytes as a sheet cell writes them: \xHH for every byte that is not
// printable ASCII, and for a backslash and a leading = + - @.
export function sheetCell(bytes) {
  let out = '';
  bytes.forEach((byte, i) => {
    const escape = byte < 0x20 || byte > 0x7e || byte === 0x5c ||
        (i === 0 && '=+-@'.includes(String.fromCharCode(byte)));
    out += escape ? '\\x' + byte.toString(16).toUpperCase().padStart(2, '0')
                  : String.fromCharCode(byte);
  });
  return '"' + out.replaceAll('"', '""') + '"';
}

// The planted pairs: a registration and the existing user it is, with
// their names as board bytes (latin1 here means "these bytes").
const bytes = (text) => [...Buffer.from(text, 'latin1')];
export const PLANTED = [
  {
    fresh: bytes('<script>alert(1)</script>'),
    old: bytes('</script>'),
    birthday: '07/04/76', street: '77 Elm Rd', phone: '(309) 555-0100',
  },
  {
    // A field holds 29 bytes: the fixture has the longer alert(1).
    fresh: bytes('"><img src=x onerror=alert()>'),
    old: bytes('"><img src=x onerror=alert()'),
    birthday: '02/29/64', street: '5 Quarry Ln', phone: '(618) 555-0177',
  },
  {
    // ÇÉSAR ☺ MÜLLER and CESAR MULLER ░▒▓ in code page 437.
    fresh: [0x80, 0x90, ...bytes('SAR '), 0x01, ...bytes(' M'), 0x9a,
            ...bytes('LLER')],
    old: [...bytes('CESAR MULLER '), 0xb0, 0xb1, 0xb2],
    birthday: '03/14/62', street: '9 Rue Dupr\x82', phone: '(815) 555-0123',
  },
  {
    fresh: bytes('=HYPERLINK("x")'),
    old: bytes('=HYPERLINK("x")'),
    birthday: '01/02/80', street: '1 Formula Way', phone: '(555) 123-4567',
  },
];

// The planted names as the page shows them: code page 437 as Unicode.
const GLYPHS = {0x01: '☺', 0x80: 'Ç', 0x82: 'é', 0x90: 'É', 0x9a: 'Ü',
                0xb0: '░', 0xb1: '▒', 0xb2: '▓'};
export function asShown(byteList) {
  return byteList.map((b) => GLYPHS[b] ?? String.fromCharCode(b)).join('');
}

// Puts `rows` first in the sheet, so that a partial last record stays last.
function addRows(sheet, rows) {
  const text = fs.readFileSync(sheet, 'utf8');
  const end = text.indexOf('\n') + 1;
  const header = text.slice(0, end).trimEnd().split(',');
  const added = rows.map((row) =>
    header.map((column) => row[column] ?? '""').join(',') + '\n');
  fs.writeFileSync(sheet, text.slice(0, end) + added.join('') +
                              text.slice(end));
}

// A new scratch directory holding the planted board's record files.
export function plantBoard(source, bbsrec) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'review-board-'));
  const sheets = fs.mkdtempSync(path.join(os.tmpdir(), 'review-sheets-'));
  for (const name of ['bbssup.txt.csv', 'userid.dta.csv', 'userid.dup.csv']) {
    fs.copyFileSync(path.join(source, 'examples', 'board', name),
                    path.join(sheets, name));
  }
  const cell = (text) => sheetCell(bytes(text));
  addRows(path.join(sheets, 'bbssup.txt.csv'), PLANTED.map((p, i) => ({
    lead_a: cell(String(20001 + i)), lead_b: cell('NEW'),
    user_id: sheetCell(p.fresh), birthday: cell(p.birthday),
    street_address: cell(p.street), phone: cell(p.phone),
    cid_phone: cell(p.phone), voice_phone: cell(''),
  })));
  addRows(path.join(sheets, 'userid.dta.csv'), PLANTED.map((p) => ({
    user_id: sheetCell(p.old), birthday: cell(p.birthday),
    street_address: cell(p.street), phone: cell(p.phone),
    phone4: cell(p.phone.slice(-4)),
  })));
  for (const name of ['bbssup.txt', 'userid.dta', 'userid.dup']) {
    execFileSync(bbsrec, ['build', path.join(sheets, name + '.csv'),
                          path.join(dir, name)]);
  }
  fs.rmSync(sheets, {recursive: true, force: true});
  return dir;
}

// The sample board alone, for the picture of the page.
export function sampleBoard(source, bbsrec) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'review-sample-'));
  for (const name of ['bbssup.txt', 'userid.dta', 'userid.dup']) {
    execFileSync(bbsrec, ['build',
                          path.join(source, 'examples', 'board', name + '.csv'),
                          path.join(dir, name)]);
  }
  return dir;
}

// Runs dupreview in `dir`; returns its status and output.
export function runDupreview(program, dir, args = []) {
  const run = spawnSync(program, args, {cwd: dir, encoding: 'utf8',
                                        timeout: 120000});
  return {status: run.status, out: run.stdout + run.stderr};
}

// The rows of a CSV file (quoted cells with doubled quotes, LF line ends)
// as objects named by the header.
export function readCsv(file) {
  const text = fs.readFileSync(file, 'utf8');
  const records = [];
  let row = [];
  let cell = '';
  let quoted = false;
  for (let i = 0; i < text.length; ++i) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') {
        cell += '"';
        ++i;
      } else if (c === '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c === '"') {
      quoted = true;
    } else if (c === ',') {
      row.push(cell);
      cell = '';
    } else if (c === '\n') {
      row.push(cell);
      records.push(row);
      row = [];
      cell = '';
    } else {
      cell += c;
    }
  }
  if (cell || row.length) records.push([...row, cell]);
  const [header, ...rows] = records;
  return rows.map((cells) => Object.fromEntries(
      header.map((name, k) => [name, cells[k]])));
}

// A CSV name cell as its text: the quote that keeps a spreadsheet from
// reading = + - @ as a formula taken off.
export function csvName(cell) {
  return /^'[=+\-@]/.test(cell) ? cell.slice(1) : cell;
}
