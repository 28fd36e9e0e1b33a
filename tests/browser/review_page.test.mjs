// The review page in a real browser: first a page written from the
// hand-made fixture (hostile names, code page 437 glyphs, a changed pair),
// then, where dupreview is built, pages of real runs on a planted board.
import assert from 'node:assert/strict';
import {execFileSync, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, before, describe, it} from 'node:test';
import {pathToFileURL} from 'node:url';

import {PLANTED, csvName, plantBoard, readCsv, runDupreview, sampleBoard,
        asShown} from './board.mjs';
import {catchDownloads, close, launch, openPage} from './browser.mjs';
import {PICTURE_SIZE, pictureReview} from './picture_page.mjs';
import {readDetailPlace, readLayout} from './page_probe.mjs';

const build = process.env.BBS_BUILD_DIR;
const here = path.dirname(new URL(import.meta.url).pathname);
const fixture = JSON.parse(fs.readFileSync(path.join(here, 'fixture.json')));

function writePage(dataFile, dir) {
  const out = path.join(dir, 'dupreview.html');
  execFileSync(process.env.BBS_WRITE_PAGE, [dataFile, out]);
  return out;
}

// What the list shows, row by row, as a reader sees it.
function rows(page) {
  return page.$$eval('#pairs-body tr.pair', (trs) => trs.map((tr) => {
    const text = (name) => tr.querySelector('.col-' + name).textContent;
    return {
      rank: Number(tr.querySelector('.open').textContent),
      score: tr.querySelector('.score-value').textContent,
      probability: text('probability'),
      newRecord: Number(text('new_record')),
      newId: text('new_user_id'),
      oldRecord: Number(text('old_record')),
      oldId: text('old_user_id'),
      verdict: tr.querySelector('.verdict-mark').textContent,
    };
  }));
}

async function ranks(page) {
  return (await rows(page)).map((row) => row.rank);
}

// Tenths, so that printed weights add up without rounding error.
function tenths(text) {
  assert.match(text, /^[+-]?\d+\.\d$/, 'a weight printed to 0.1: ' + text);
  return Math.round(Number(text) * 10);
}

// A weight as the page prints it: "+7.1", "-3.4", "0.0".
function signed(weight) {
  const text = Math.abs(weight).toFixed(1);
  return text === '0.0' ? text : (weight < 0 ? '-' : '+') + text;
}

// The printed steps of the open pair's waterfall, its printed total and
// the score printed above it.
function waterfall(page) {
  return page.evaluate(() => ({
    steps: [...document.querySelectorAll(
        '.waterfall .wf-step:not(.total) .wf-value')].map((t) => t.textContent),
    labels: [...document.querySelectorAll(
        '.waterfall .wf-step:not(.total) .wf-label')].map((t) => t.textContent),
    total: document.querySelector('.waterfall .wf-step.total .wf-value')
        .textContent,
    score: document.querySelector('.detail-score').textContent,
  }));
}

// The verdicts the list shows, once they are `expected`: a page opened
// at once after a change elsewhere may hear of it a moment later.
async function verdictsShown(page, expected) {
  try {
    await page.waitForFunction((want) => JSON.stringify(
        [...document.querySelectorAll('#pairs-body .verdict-mark')]
            .map((m) => m.textContent)) === JSON.stringify(want),
                               {timeout: 30000, polling: 'mutation'},
                               expected);
  } catch (error) {
    // Says what the page shows instead, and what the browser keeps.
    console.log('verdicts not shown; the browser keeps: ' + await page.evaluate(
        () => JSON.stringify(localStorage)));
  }
  return (await rows(page)).map((row) => row.verdict);
}

// Closes `page` as a reviewer closes its tab; the dialogs it asked for.
async function closeAsked(page, watch) {
  watch.dialogs.length = 0;
  const closed = new Promise((resolve) => page.once('close', resolve));
  await page.close({runBeforeUnload: true});
  await closed;
  return [...watch.dialogs];
}

// Types `value` into the input as a reviewer would, after clearing it.
async function setValue(page, selector, value) {
  await page.$eval(selector, (input) => {
    input.value = '';
    input.dispatchEvent(new Event('input', {bubbles: true}));
  });
  if (value !== '') await page.type(selector, value);
}

function today() {
  const now = new Date();
  const pad = (n) => String(n).padStart(2, '0');
  return now.getFullYear() + '-' + pad(now.getMonth() + 1) + '-' +
      pad(now.getDate());
}

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  if (browser) await close(browser);
});

describe('the page of the fixture', () => {
  let dir;
  let url;
  let page;
  let watch;
  before(async () => {
    dir = fs.mkdtempSync(path.join(os.tmpdir(), 'review-page-'));
    url = pathToFileURL(writePage(path.join(here, 'fixture.json'), dir)).href;
    ({page, watch} = await openPage(browser, url));
  });
  after(async () => {
    await page.close();
    fs.rmSync(dir, {recursive: true, force: true});
  });

  it('lists the pairs best first, every name exactly as its characters',
     async () => {
       const shown = await rows(page);
       assert.deepEqual(shown.map((row) => [row.rank, row.newRecord,
                                            row.newId, row.oldRecord,
                                            row.oldId, row.score]),
                        fixture.pairs.map((pair) => [
                          pair.rank, pair.new.record, pair.new.user_id,
                          pair.old.record, pair.old.user_id,
                          pair.score.toFixed(1)]));
       assert.deepEqual(shown.map((row) => row.probability),
                        ['1.000000', '0.9992', '0.9697', '0.9078', '0.7252',
                         '0.6025']);
       assert.match(await page.$eval('#pairs-body tr.pair:nth-child(4)',
                                     (tr) => tr.textContent),
                    /⚠ changed/);
     });

  it('runs nothing of the names: no element, dialog, error or request',
     async () => {
       const elements = await page.evaluate(() => ({
         img: document.querySelectorAll('img').length,
         b: document.querySelectorAll('b').length,
         scripts: document.querySelectorAll('script').length,
       }));
       assert.deepEqual(elements, {img: 0, b: 0, scripts: 2});
       // The policy the page runs under: nothing from outside.
       const policy = await page.$eval(
           'meta[http-equiv="Content-Security-Policy"]', (m) => m.content);
       assert.match(policy, /^default-src 'none'; script-src 'sha256-/);
       assert.deepEqual(watch.trouble, []);
       assert.deepEqual(watch.dialogs, []);
     });

  it('sums up the run: counts, histogram with threshold, skipped values',
     async () => {
       const summary = await page.evaluate(() => ({
         head: Object.fromEntries([...document.querySelectorAll('#head div')]
             .map((d) => [d.querySelector('dt').textContent,
                          d.querySelector('dd').textContent])),
         bars: document.querySelectorAll('#histogram rect.bin').length,
         above: document.querySelectorAll('#histogram rect.bin.above').length,
         threshold: document.querySelector('#histogram .threshold-label')
             .textContent,
         capped: [...document.querySelectorAll('#capped li')]
             .map((li) => li.textContent),
       }));
       assert.equal(summary.head['Candidates'], '41');
       assert.equal(summary.head['Left out, decided'], '2');
       assert.equal(summary.head['Pairs above the threshold'], '6');
       assert.equal(summary.head['Threshold'], 'p 0.5, score 0.0');
       assert.equal(summary.head['Expected true pairs'], '5.1');
       assert.equal(summary.head['False discoveries (est.)'], '15.0%');
       assert.equal(summary.head['False negatives (est.)'], '4.0%');
       assert.equal(summary.bars, fixture.histogram.length);
       assert.equal(summary.above, fixture.histogram.filter(
           (bin) => bin.from >= fixture.threshold_score).length);
       assert.equal(summary.threshold, '▼ threshold 0.0');
       assert.deepEqual(summary.capped, [
         'birthday 01/01/70 — 1,204 records',
         'name </script><b>BOLD</b> — 1,001 records',
       ]);
     });

  it('opens each pair with a waterfall whose printed bars sum to its score',
     async () => {
       for (const pair of fixture.pairs) {
         await page.click(`#pairs-body tr.pair:nth-child(${pair.rank}) .open`);
         const shown = await waterfall(page);
         assert.equal(shown.score, pair.score.toFixed(1));
         assert.equal(shown.total, shown.score);
         assert.equal(shown.steps.reduce((sum, w) => sum + tenths(w), 0),
                      tenths(shown.score), 'pair ' + pair.rank);
         assert.deepEqual(shown.labels,
                          pair.waterfall.map((step) => step.label));
       }
     });

  it('gives each weight its reason in words, and the score as odds',
     async () => {
       for (const pair of fixture.pairs) {
         await page.click(`#pairs-body tr.pair:nth-child(${pair.rank}) .open`);
         const shown = await page.evaluate(() => ({
           reasons: [...document.querySelectorAll('.reasons .reason')].map(
               (li) => [li.querySelector('.reason-label').textContent,
                        li.querySelector('.reason-weight').textContent,
                        li.querySelector('.reason-words').textContent]),
           result: document.querySelector('.reason-result').textContent,
           caption: document.querySelector('.waterfall-figure figcaption')
               .textContent,
           bold: document.querySelectorAll('.reason-result b').length,
         }));
         // A field's reason is named by its label: "Phone: all-digits".
         const label = (step) => !step.field ? step.label :
             fixture.field_labels[step.field] + ': ' +
             step.label.slice(step.field.length + 1);
         assert.deepEqual(shown.reasons, pair.waterfall.map((step) => [
           label(step), signed(step.weight), fixture.reasons[step.words]]),
           'pair ' + pair.rank);
         // Words are text, never markup.
         assert.equal(shown.result,
                      'Score ' + pair.score.toFixed(1) + ': ' +
                      fixture.reasons[pair.result]);
         assert.equal(shown.bold, 0);
         assert.equal(shown.caption, fixture.weight_words);
       }
     });

  it('shows both records side by side, agreeing characters marked',
     async () => {
       await page.click('#pairs-body tr.pair:nth-child(6) .open');
       const fields = await page.$$eval('.fields tbody tr', (trs) =>
         trs.map((tr) => [...tr.children].map((cell) => ({
           text: cell.textContent,
           agree: [...cell.querySelectorAll('mark.agree')]
               .map((m) => m.textContent).join(''),
         }))));
       const byName = Object.fromEntries(fields.map((cells) =>
         [cells[0].text, cells.slice(1)]));
       assert.equal(byName['Name'][0].text, 'BOB, THE BUILDER');
       assert.equal(byName['Name'][1].text, 'BOB BUILDER');
       assert.equal(byName['Name'][0].agree, 'BOBBUILDER');
       assert.equal(byName['Name'][2].text, '≈ close');
       assert.equal(byName['Name'][3].text, '+3.1');
       assert.equal(byName['Birthday'][0].agree, '05/06/7');
       assert.equal(byName['Name or town (line 2)'][0].text, '(blank)');
       assert.equal(byName['Name or town (line 2)'][2].text, '– blank');
       assert.equal(byName['Town and zip (line 4)'][2].text, '≠ different');
       // Code page 437 glyphs come through as the characters they are.
       await page.click('#pairs-body tr.pair:nth-child(4) .open');
       const cp437 = await page.$$eval('.fields tbody tr td:nth-child(2)',
                                       (tds) => tds.map((td) => td.textContent));
       assert.equal(cp437[0], 'ÇÉSAR ☺ MÜLLER');
       assert.equal(cp437[5], '░▒▓│┤╡╢╖╕╣║╗╝');
     });

  it('says what a changed pair was decided and which fields changed',
     async () => {
       const changed = fixture.pairs.find((pair) => pair.changed);
       await page.click(
           `#pairs-body tr.pair:nth-child(${changed.rank}) .open`);
       assert.equal(
           await page.$eval('#detail-body .facts .changed',
                            (span) => span.textContent),
           '⚠ changed since its last verdict (' + changed.earlier_verdict +
               ', ' + changed.earlier_date + '); changed since: ' +
               changed.changed_fields);
     });

  it('sorts by any column, both ways', async () => {
    const sortBy = (title) => page.$$eval('#pairs-head button.sort',
        (buttons, t) => buttons.find((b) => b.firstChild.textContent === t)
                             .click(), title);
    const table = [
      ['Old', [1, 3, 4, 2, 6, 5]],
      ['Old', [5, 6, 2, 4, 3, 1]],
      ['Probability', [1, 2, 3, 4, 5, 6]],
      ['Probability', [6, 5, 4, 3, 2, 1]],
      ['New', [1, 3, 2, 4, 5, 6]],
      ['#', [1, 2, 3, 4, 5, 6]],
    ];
    for (const [column, expected] of table) {
      await sortBy(column);
      assert.deepEqual(await ranks(page), expected, 'sorted by ' + column);
    }
    await sortBy('New user ID');
    const names = (await rows(page)).map((row) => row.newId);
    const collated = await page.evaluate((list) => [...list].sort(
        new Intl.Collator(undefined, {sensitivity: 'base', numeric: true})
            .compare), names);
    assert.deepEqual(names, collated);
    assert.equal(await page.$eval('th.col-new_user_id',
                                  (th) => th.getAttribute('aria-sort')),
                 'ascending');
    await sortBy('#');
  });

  it('filters by text and by probability', async () => {
    const table = [
      // [text, from, to, ranks]
      ['smith', '', '', [1]],
      ['</script>', '', '', [2]],
      ['lake shore', '', '', [3]],
      ['müller', '', '', [4]],
      ['40577', '', '', []],
      ['', '0.9', '', [1, 2, 3, 4]],
      ['', '0.9', '0.95', [4]],
      ['oak', '0.99', '', [1]],
      ['', '', '', [1, 2, 3, 4, 5, 6]],
    ];
    for (const [text, from, to, expected] of table) {
      await setValue(page, '#filter', text);
      await setValue(page, '#min-probability', from);
      await setValue(page, '#max-probability', to);
      assert.deepEqual(await ranks(page), expected,
                       JSON.stringify([text, from, to]));
    }
    assert.equal(await page.$eval('#row-count', (p) => p.textContent),
                 '6 pairs');
  });

  it('takes verdicts from the keyboard, keeps them over a reload, warns ' +
         'before leaving them unsaved', async () => {
    const opened = () => page.$eval('#detail-title', (h) => h.textContent);
    // Each verdict key gives its verdict and opens the next pair without
    // one, skipping those with one and wrapping round to the top; clearing
    // stays.
    const steps = [
      // [a row to open first, or null; the key; the pair open after it]
      [1, 's', 'Pair 2'],
      [null, 'd', 'Pair 3'],
      [null, 'u', 'Pair 4'],
      [null, 's', 'Pair 5'],
      [null, 'k', 'Pair 4'],
      [null, 'c', 'Pair 4'],
      [1, 's', 'Pair 4'],
      [6, 'u', 'Pair 4'],
      [6, 'c', 'Pair 6'],
      [null, 'ArrowUp', 'Pair 5'],
      [null, 'j', 'Pair 6'],
    ];
    for (const [row, key, expected] of steps) {
      if (row) await page.click(`#pairs-body tr.pair:nth-child(${row}) .open`);
      await page.keyboard.press(key);
      assert.equal(await opened(), expected, (row ?? '') + ' ' + key);
    }
    const marks = (await rows(page)).map((row) => row.verdict);
    assert.deepEqual(marks, ['✓ same', '✗ different', '? unsure', '', '', '']);
    assert.equal(await page.$eval('#save-state', (p) => p.textContent),
                 '2 verdicts not saved');
    // The show filter, on verdicts.
    await page.select('#show', 'open');
    assert.deepEqual(await ranks(page), [4, 5, 6]);
    await page.select('#show', 'different');
    assert.deepEqual(await ranks(page), [2]);
    await page.select('#show', 'changed');
    assert.deepEqual(await ranks(page), [4]);
    await page.select('#show', 'all');

    // The browser keeps the verdicts and nothing of the records.
    const stored = await page.evaluate(() => Object.fromEntries(
        Object.keys(localStorage).map((k) => [k, localStorage.getItem(k)])));
    assert.deepEqual(Object.keys(stored),
                     ['dupreview:0123456789abcdef:fedcba9876543210:default']);
    const kept = JSON.parse(Object.values(stored)[0]);
    assert.deepEqual(kept.marks, {
      '1:1': {verdict: 'same', date: today()},
      '5:7': {verdict: 'different', date: today()},
      '3:2': {verdict: 'unsure', date: today()},
    });

    // Opened again, the page has them back; closing it warns first. (A
    // reload of a file:// page in chromium now and then starts from an
    // empty localStorage that a new tab does not see: the page is opened
    // anew instead.)
    const reopened = await openPage(browser, url);
    const kept3 = ['✓ same', '✗ different', '? unsure', '', '', ''];
    assert.deepEqual(await verdictsShown(reopened.page, kept3), kept3);
    assert.deepEqual(await closeAsked(page, watch), ['beforeunload']);
    ({page, watch} = reopened);
  });

  it('saves the same and different verdicts as dupreview.dec lines',
     async () => {
       const downloads = await catchDownloads(browser, dir);
       const saved = downloads.next();
       await page.click('#save');
       const file = await saved;
       assert.equal(file.suggested, 'dupreview-decisions-' + today() + '.dec');
       assert.equal(fs.readFileSync(file.file, 'latin1'), [
         'pairing,new_record,old_record,new_user_id,old_user_id,fingerprint,' +
             'levels,fields,verdict,date',
         fixture.pairs[0].dec + ',same,' + today(),
         fixture.pairs[1].dec + ',different,' + today(),
         '',
       ].join('\n'));
       assert.match(await page.$eval('#save-state', (p) => p.textContent),
                    /^Saved 2 verdicts/);
       // Saved: no warning on leaving any more.
       const reopened = await openPage(browser, url);
       await reopened.page.waitForFunction(
           () => document.getElementById('save-state').textContent ===
               'Nothing to save',
           {timeout: 30000, polling: 'mutation'});
       assert.deepEqual(await closeAsked(page, watch), []);
       ({page, watch} = reopened);
     });

  it('lets two tabs of the page add to each other\'s verdicts', async () => {
    const other = await openPage(browser, url);
    try {
      const before = ['✓ same', '✗ different', '? unsure', '', '', ''];
      assert.deepEqual(await verdictsShown(other.page, before), before);
      // The tab in front, as a reviewer would have it; the other hears of
      // the change in the background.
      await other.page.bringToFront();
      await other.page.click('#pairs-body tr.pair:nth-child(6) .open');
      await other.page.keyboard.press('d');
      const withSix = ['✓ same', '✗ different', '? unsure', '', '',
                       '✗ different'];
      assert.deepEqual(await verdictsShown(page, withSix), withSix);
      await page.bringToFront();
      await page.click('#pairs-body tr.pair:nth-child(5) .open');
      await page.keyboard.press('s');
      const both = ['✓ same', '✗ different', '? unsure', '', '✓ same',
                    '✗ different'];
      assert.deepEqual(await verdictsShown(other.page, both), both);
      assert.deepEqual(await verdictsShown(page, both), both);
      assert.equal(await page.$eval('#save-state', (p) => p.textContent),
                   '2 verdicts not saved');
      assert.deepEqual(other.watch.trouble, []);
    } finally {
      await other.page.close();
      await page.bringToFront();
    }
  });

  it('is readable at 1280×800 and at a phone\'s width, and prints',
     async () => {
       await page.click('#pairs-body tr.pair:nth-child(2) .open');
       await page.screenshot({path: path.join(build, 'review_page.png')});
       const layout = () => page.evaluate(() => {
         const list = document.getElementById('list').getBoundingClientRect();
         const detail =
             document.getElementById('detail').getBoundingClientRect();
         return {
           overflow: document.documentElement.scrollWidth >
               document.documentElement.clientWidth,
           sideBySide: detail.left >= list.right,
         };
       });
       assert.deepEqual(await layout(), {overflow: false, sideBySide: true});
       // A change to a phone's emulation reloads the page.
       await page.setViewport({width: 390, height: 844, isMobile: true,
                               hasTouch: true});
       await page.click('#pairs-body tr.pair:nth-child(2) .open');
       assert.deepEqual(await layout(), {overflow: false, sideBySide: false});
       await page.screenshot({path: path.join(build, 'review_page_phone.png'),
                              fullPage: true});
       await page.setViewport({width: 1280, height: 800});
       await page.click('#pairs-body tr.pair:nth-child(2) .open');
       await page.emulateMediaType('print');
       const hidden = await page.$$eval('.save, #controls, .verdicts',
           (els) => els.map((e) => getComputedStyle(e).display));
       assert.deepEqual(hidden, ['none', 'none', 'none']);
       const pdf = await page.pdf({format: 'A4'});
       assert.ok(pdf.length > 1000);
       await page.emulateMediaType('screen');
       assert.deepEqual(watch.trouble, []);
     });
});

// --- the page at the widths reviewers use -----------------------------------

const WIDTHS = [
  {width: 390, height: 844, isMobile: true, hasTouch: true},
  {width: 1024, height: 768},
  {width: 1280, height: 800},
];

// A page of `data` in a new folder; its verdicts are stored under a run of
// their own (`run`), so that they meet no other test's.
async function pageOf(data, run, viewport) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'review-page-'));
  const file = path.join(dir, 'data.json');
  fs.writeFileSync(file, JSON.stringify({...data, run}));
  const opened = await openPage(
      browser, pathToFileURL(writePage(file, dir)).href, viewport);
  opened.done = async () => {
    await opened.page.close();
    fs.rmSync(dir, {recursive: true, force: true});
  };
  return opened;
}

function frames(page) {
  return page.evaluate(() => new Promise((resolve) =>
    requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

// Brings the list's row of the pair at `index` (of the page data) to the
// middle of the screen, and taps it there (clicks it, without touch), on
// its new user ID, as a reviewer does.
async function tapPair(page, viewport, index) {
  await page.evaluate((index) => {
    const body = document.getElementById('pairs-body');
    const row = body.querySelector('tr.pair');
    const place = [...body.children].indexOf(row);
    const h = row.getBoundingClientRect().height;
    const at = row.getBoundingClientRect().top + (index - place) * h;
    window.scrollBy(0, at - window.innerHeight / 2);
  }, index);
  const cell = await page.waitForSelector(
      `#pairs-body tr.pair[data-index="${index}"] .col-new_user_id`);
  const box = await cell.boundingBox();
  const x = box.x + Math.min(box.width / 2, 20);
  const y = box.y + box.height / 2;
  if (viewport.hasTouch) {
    await page.touchscreen.tap(x, y);
  } else {
    await page.mouse.click(x, y);
  }
  await frames(page);
}

// Where things are: the opened pair's title and whether it shows, the
// scrolling, what needs scrolling sideways, the list's columns not shown
// whole.
async function placeOf(page) {
  const layout = await page.evaluate(readLayout);
  return {
    title: await page.$eval('#detail-title', (h) => h.textContent),
    detail: await page.evaluate(readDetailPlace),
    scrollY: await page.evaluate(() => Math.round(window.scrollY)),
    wider: await page.evaluate(() => document.documentElement.scrollWidth >
                                     window.innerWidth),
    scrolling: layout.scrolling,
    cut: layout.columns.filter((c) => c.state !== 'whole'),
  };
}

// The visible button that takes the reviewer back from the opened pair.
async function backButton(page) {
  const button = await page.$('#detail-close');
  const words = await button.evaluate((b) => b.innerText.trim());
  assert.match(words, /^(← )?(Back|Close)\b/);
  return button;
}

describe('the page at 390, 1024 and 1280 px', () => {
  for (const viewport of WIDTHS) {
    const phone = viewport.width < 760;
    it(viewport.width + ' px: a tapped pair shows at once, a verdict moves ' +
           'on, Back returns to the list where it was, nothing scrolls ' +
           'sideways, every column shows whole', async () => {
      const opened = await pageOf(fixture, 'widths-' + viewport.width,
                                  viewport);
      const {page, watch} = opened;
      // Pair 4 has a changed record and code page 437 glyphs; pair 2, a
      // script tag for a name.
      await tapPair(page, viewport, 3);
      const before = await page.evaluate(() => Math.round(window.scrollY));
      let place = await placeOf(page);
      assert.equal(place.title, 'Pair 4');
      assert.ok(place.detail.inView, JSON.stringify(place.detail));
      // The waterfall is drawn to the width it is shown at, so that its
      // words keep their size: on a phone, the panel's width.
      const drawn = await page.$eval('#detail svg.waterfall', (chart) => [
        Number(chart.getAttribute('viewBox').split(' ')[2]),
        chart.getBoundingClientRect().width]);
      assert.ok(Math.abs(drawn[0] - drawn[1]) <= 1, JSON.stringify(drawn));
      await page.keyboard.press('s');
      place = await placeOf(page);
      assert.equal(place.title, 'Pair 5', 'the verdict key moved on');
      assert.ok(place.detail.inView, JSON.stringify(place.detail));
      assert.deepEqual([place.wider, place.scrolling], [false, []]);
      // The changed pair keeps its mark beside the verdict.
      assert.equal(await page.$eval('#pairs-body tr.pair[data-index="3"] ' +
                                    '.col-verdict', (td) => td.textContent),
                   '✓ same ⚠ changed');
      // Back by the page's button, then by the browser's.
      for (const how of ['button', 'browser']) {
        if (how === 'browser') {
          await tapPair(page, viewport, 1);
          assert.equal((await placeOf(page)).title, 'Pair 2');
          if (!phone) break;  // Beside the list, opening adds no history.
          await page.evaluate(() => history.back());
        } else {
          // Closed by the press itself, not once the history has gone
          // back: a listener after the button's own sees it closed.
          await page.evaluate(() => window.addEventListener('click', () => {
            window.closedByClick = document.getElementById('detail-body')
                .hidden;
          }, {once: true}));
          await (await backButton(page)).click();
          assert.equal(await page.evaluate(() => window.closedByClick), true);
        }
        await frames(page);
        place = await placeOf(page);
        assert.equal(place.detail.open, false, how);
        assert.equal(place.scrollY, before, how + ': the list where it was');
      }
      // With the list in view (and a verdict given), every column whole.
      await page.$eval('#list', (list) => list.scrollIntoView());
      place = await placeOf(page);
      assert.deepEqual([place.wider, place.scrolling], [false, []]);
      if (!phone) assert.deepEqual(place.cut, []);
      const names = (await rows(page)).map((row) => row.newId);
      assert.deepEqual(names, fixture.pairs.map((p) => p.new.user_id));
      assert.deepEqual(watch.trouble, []);
      await opened.done();
    });
  }
});

describe('counts of one', () => {
  it('take the singular: the run line, the histogram, the skipped values, ' +
         'the groups', async () => {
    const data = structuredClone(fixture);
    data.pairing = 'within';
    data.pairs = data.pairs.slice(0, 2);
    data.pairs[0].group = 1;
    data.pairs[0].old.record = data.pairs[0].new.record + 100;
    data.pairs[1].group = 0;
    data.head.above = 1;
    data.head.scored = 1;
    data.histogram = [{from: 0, to: 2, count: 1}];
    data.capped = [{key: 'birthday', value: '01/01/70', records: 1}];
    const opened = await pageOf(data, 'singular', WIDTHS[2]);
    const words = await opened.page.evaluate(() => ({
      run: document.getElementById('run-line').textContent,
      bar: document.querySelector('#histogram rect.bin title').textContent,
      caption: document.getElementById('histogram-caption').textContent,
      capped: document.querySelector('#capped li').textContent,
      group: document.querySelector('#pairs-body tr.group-row').textContent,
    }));
    assert.match(words.run, / · 1 pair above the threshold, 2 on this page$/);
    assert.match(words.bar, /: 1 pair$/);
    assert.match(words.caption, /^Scores of the 1 pair scored /);
    assert.equal(words.capped, 'birthday 01/01/70 — 1 record');
    assert.equal(words.group, 'Group 1: 2 records, 1 pair');
    assert.deepEqual(opened.watch.trouble, []);
    await opened.done();
  });
});

// Every node of the accessibility tree, depth first.
function* treeNodes(node) {
  if (!node) return;
  yield node;
  for (const child of node.children || []) yield* treeNodes(child);
}

describe('what a screen reader reads', () => {
  const CONTROLS = ['button', 'textbox', 'searchbox', 'spinbutton',
                    'combobox', 'checkbox', 'link'];
  for (const viewport of [WIDTHS[0], WIDTHS[2]]) {
    it(viewport.width + ' px: every control has a name, the opened pair ' +
           'reads as its own, and what its panel covers is out of reach',
       async () => {
         const opened = await pageOf(fixture, 'tree-' + viewport.width,
                                     viewport);
         const {page} = opened;
         await tapPair(page, viewport, 1);
         const tree = await page.accessibility.snapshot();
         const nodes = [...treeNodes(tree)];
         const unnamed = nodes.filter((n) => CONTROLS.includes(n.role) &&
                                             !(n.name || '').trim());
         assert.deepEqual(unnamed, []);
         const names = nodes.map((n) => n.role + ' ' + (n.name || ''));
         for (const wanted of [/^heading Pair 2$/,
                               /^image Weights of pair 2: /,
                               /^button .*Same person/,
                               /^button (.* )?(Back|Close)/]) {
           assert.ok(names.some((n) => wanted.test(n)), wanted + ' in ' +
                     JSON.stringify(names));
         }
         // On a phone the panel covers the list: its rows and controls are
         // not there to reach until the panel is closed.
         const listed = names.some((n) => /^button Open pair 1$/.test(n));
         assert.equal(listed, viewport !== WIDTHS[0], JSON.stringify(names));
         assert.deepEqual(opened.watch.trouble, []);
         await opened.done();
       });
  }
});

// The fixture's pairs repeated into a list of `n`, each its own pair.
function longList(n) {
  const data = structuredClone(fixture);
  const pairs = [];
  for (let k = 0; k < n; ++k) {
    const pair = structuredClone(fixture.pairs[k % fixture.pairs.length]);
    pair.rank = k + 1;
    pair.score = 30 - k * 0.05;
    pair.new.record = 1000 + k;
    pair.old.record = 5000 + k;
    pairs.push(pair);
  }
  data.pairs = pairs;
  data.head.above = n;
  return data;
}

describe('a long list', () => {
  const data = longList(400);

  it('keeps the pair open in view as the keys go down it', async () => {
    const opened = await pageOf(data, 'long-keys', WIDTHS[2]);
    const {page} = opened;
    for (let k = 0; k < 60; ++k) await page.keyboard.press('j');
    await frames(page);
    const current = await page.evaluate(() => {
      const row = document.querySelector('#pairs-body tr.current');
      const head = document.getElementById('pairs-head')
          .getBoundingClientRect().bottom;
      const rect = row && row.getBoundingClientRect();
      return row && {rank: row.querySelector('.open').textContent,
                     whole: rect.top >= head - 1 &&
                         rect.bottom <= window.innerHeight + 1,
                     focused: row.contains(document.activeElement)};
    });
    assert.deepEqual(current, {rank: '60', whole: true, focused: true});
    assert.equal(await page.$eval('#detail-title', (h) => h.textContent),
                 'Pair 60');
    assert.deepEqual(opened.watch.trouble, []);
    await opened.done();
  });

  it('leaves the open pair as it is on a step past the end of the list or ' +
         'a click on its own row', async () => {
    const opened = await pageOf(data, 'long-ends', WIDTHS[2]);
    const {page} = opened;
    await page.keyboard.press('j');
    await frames(page);
    // Read down to the reasons, then ask for the pair before the first.
    const before = await page.evaluate(() => {
      const detail = document.getElementById('detail');
      detail.scrollTop = detail.scrollHeight;
      window.firstShown = document.getElementById('detail-body').firstChild;
      return detail.scrollTop;
    });
    assert.ok(before > 0, 'the opened pair scrolls');
    for (const act of [() => page.keyboard.press('k'),
                       () => page.click('#pairs-body tr.pair[data-index="0"] ' +
                                        '.col-new_user_id')]) {
      await act();
      await frames(page);
      assert.deepEqual(await page.evaluate(() => [
        document.getElementById('detail-title').textContent,
        document.getElementById('detail-body').firstChild === window.firstShown,
        document.getElementById('detail').scrollTop]), ['Pair 1', true, before]);
    }
    assert.deepEqual(opened.watch.trouble, []);
    await opened.done();
  });

  it('shows the right rows wherever it is scrolled, sorted either way',
     async () => {
       const opened = await pageOf(data, 'long-sort', WIDTHS[2]);
       const {page} = opened;
       const shown = async () => {
         await frames(page);
         return page.evaluate(() => {
           const inView = [...document.querySelectorAll('#pairs-body tr.pair')]
               .filter((tr) => {
                 const rect = tr.getBoundingClientRect();
                 return rect.bottom > 0 && rect.top < window.innerHeight;
               });
           return inView.map((tr) => Number(tr.querySelector('.open')
                                                 .textContent));
         });
       };
       const sortBy = (title) => page.$$eval('#pairs-head button.sort',
           (buttons, t) => buttons.find((b) => b.firstChild.textContent === t)
                                .click(), title);
       const toEnd = () => page.evaluate(
           () => window.scrollTo(0, document.documentElement.scrollHeight));
       const cases = [
         // [what is done, the first and last ranks on the screen, in order]
         [() => page.$eval('#list', (list) => list.scrollIntoView()), 1, null],
         [toEnd, null, 400],
         [() => sortBy('#'), null, 1],
         [() => page.evaluate(() => window.scrollTo(0, 0)), 400, null],
       ];
       for (const [act, first, last] of cases) {
         await act();
         const ranks = await shown();
         assert.ok(ranks.length > 5, JSON.stringify(ranks));
         const step = ranks[1] - ranks[0];
         assert.ok(ranks.every((r, k) => k === 0 || r - ranks[k - 1] === step),
                   'one after another: ' + JSON.stringify(ranks));
         if (first !== null) assert.equal(ranks[0], first);
         if (last !== null) assert.equal(ranks[ranks.length - 1], last);
       }
       // Printed, the list holds every pair.
       await page.emulateMediaType('print');
       await frames(page);
       assert.equal(await page.$$eval('#pairs-body tr.pair', (r) => r.length),
                    400);
       await page.emulateMediaType('screen');
       assert.deepEqual(opened.watch.trouble, []);
       await opened.done();
     });

  it('on a phone, opens a pair far down over the list and comes back to it',
     async () => {
       const viewport = WIDTHS[0];
       const opened = await pageOf(data, 'long-phone', viewport);
       const {page} = opened;
       await tapPair(page, viewport, 299);
       const before = await page.evaluate(() => Math.round(window.scrollY));
       const place = await placeOf(page);
       assert.equal(place.title, 'Pair 300');
       assert.ok(place.detail.inView, JSON.stringify(place.detail));
       assert.deepEqual([place.wider, place.scrolling], [false, []]);
       await page.evaluate(() => history.back());
       await frames(page);
       const back = await placeOf(page);
       assert.equal(back.detail.open, false);
       assert.equal(back.scrollY, before);
       assert.ok(await page.$('#pairs-body tr.pair[data-index="299"]'));
       assert.deepEqual(opened.watch.trouble, []);
       await opened.done();
     });
});

describe('the groups of a --within run', () => {
  it('shows the pairs of a group together, wherever sorting puts its first',
     async () => {
       const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'review-page-'));
       const within = structuredClone(fixture);
       within.pairing = 'within';
       const groups = {1: 1, 3: 1, 2: 2, 5: 2};
       for (const pair of within.pairs) pair.group = groups[pair.rank] ?? 0;
       const data = path.join(dir, 'data.json');
       fs.writeFileSync(data, JSON.stringify(within));
       const {page, watch} = await openPage(
           browser, pathToFileURL(writePage(data, dir)).href);
       const listed = () => page.$$eval('#pairs-body tr', (trs) => trs.map(
           (tr) => tr.classList.contains('group-row') ? tr.textContent :
               Number(tr.querySelector('.open').textContent)));
       assert.deepEqual(await listed(), [
         'Group 1: 3 records, 2 pairs', 1, 3,
         'Group 2: 4 records, 2 pairs', 2, 5, 4, 6]);
       await page.$$eval('#pairs-head button.sort', (buttons) => buttons.find(
           (b) => b.firstChild.textContent === 'Probability').click());
       await page.$$eval('#pairs-head button.sort', (buttons) => buttons.find(
           (b) => b.firstChild.textContent === 'Probability').click());
       assert.deepEqual(await listed(), [
         6, 'Group 2: 4 records, 2 pairs', 5, 2, 4,
         'Group 1: 3 records, 2 pairs', 3, 1]);
       await page.click('#keep-groups');
       assert.deepEqual(await listed(), [6, 5, 4, 3, 2, 1]);
       // Nothing decided yet: nothing to download.
       await page.click('#save');
       assert.equal(await page.$eval('#save-state', (p) => p.textContent),
                    'No same or different verdict to save');
       assert.deepEqual(watch.trouble, []);
       await page.close();
       fs.rmSync(dir, {recursive: true, force: true});
     });
});

describe('the policy the page runs under', () => {
  it('refuses to parse a string as markup, even for the page\'s own code',
     async () => {
       const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'review-page-'));
       const url = pathToFileURL(
           writePage(path.join(here, 'fixture.json'), dir)).href;
       const {page} = await openPage(browser, url);
       const tries = await page.evaluate(() => {
         const outcome = (attempt) => {
           try {
             attempt();
             return 'done';
           } catch (error) {
             return error.name;
           }
         };
         return [
           outcome(() => {
             document.body.innerHTML = '<b>x</b>';
           }),
           outcome(() => document.body.insertAdjacentHTML('beforeend', '<b>')),
           outcome(() => {
             const script = document.createElement('script');
             script.textContent = 'window.ran = 1';
             document.body.append(script);
           }),
         ];
       });
       assert.deepEqual(tries, ['TypeError', 'TypeError', 'TypeError']);
       assert.equal(await page.evaluate(() => window.ran), undefined);
       await page.close();
       fs.rmSync(dir, {recursive: true, force: true});
     });
});

describe('a night with no pair above the threshold', () => {
  it('says so, and the keys do nothing', async () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'review-page-'));
    const none = structuredClone(fixture);
    none.pairs = [];
    none.head.above = 0;
    const data = path.join(dir, 'data.json');
    fs.writeFileSync(data, JSON.stringify(none));
    const {page, watch} = await openPage(
        browser, pathToFileURL(writePage(data, dir)).href);
    assert.deepEqual(await page.evaluate(() => ({
      said: document.getElementById('no-pairs').hidden,
      table: document.getElementById('pairs').hidden,
      count: document.getElementById('row-count').textContent,
    })), {said: false, table: true, count: '0 pairs'});
    for (const key of ['j', 'k', 's', 'd']) await page.keyboard.press(key);
    assert.equal(await page.$eval('#detail-body', (d) => d.hidden), true);
    assert.deepEqual(watch.trouble, []);
    await page.close();
    fs.rmSync(dir, {recursive: true, force: true});
  });
});

describe('a page that cannot be read', () => {
  it('says so on the page', async () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'review-page-'));
    const data = path.join(dir, 'data.json');
    fs.writeFileSync(data, '{"version": 1, "pairs": [');
    const url = pathToFileURL(writePage(data, dir)).href;
    const {page, watch} = await openPage(browser, url);
    assert.match(await page.$eval('#load-error', (p) => p.textContent),
                 /^This page cannot be shown: its data is not JSON/);
    assert.equal(await page.$eval('#main', (m) => m.hidden), true);
    assert.deepEqual(watch.trouble, []);
    await page.close();
    fs.rmSync(dir, {recursive: true, force: true});
  });
});

// The same page as a real run writes it, once dupreview is built.
const source = process.env.BBS_SOURCE_DIR;
const program = build ? path.join(build, 'bin', 'dupreview') : '';
const bbsrec = build ? path.join(build, 'bin', 'bbsrec') : '';
const runnable = fs.existsSync(program) &&
    spawnSync(program, ['--version']).status === 0;

function pageUrl(dir) {
  return pathToFileURL(path.join(dir, 'dupreview.html')).href;
}

function keyOf(row) {
  return row.new_record + ':' + row.old_record;
}

describe('pages of real runs on a planted board',
         {skip: runnable ? false : 'dupreview is not built'}, () => {
  let dir;
  before(() => {
    dir = plantBoard(source, bbsrec);
  });
  after(() => {
    fs.rmSync(dir, {recursive: true, force: true});
  });

  for (const limit of [null, 3]) {
    it('shows the first ' + (limit ?? 'min(above, 2000)') +
           ' rows of dupreview.csv, names as the CSV holds them',
       async () => {
         const run = runDupreview(program, dir,
                                  limit ? ['--html-pairs', String(limit)] : []);
         assert.equal(run.status, 0, run.out);
         const csv = readCsv(path.join(dir, 'dupreview.csv'));
         const expected = csv.slice(0, Math.min(csv.length, limit ?? 2000));
         const {page, watch} = await openPage(browser, pageUrl(dir));
         const shown = await rows(page);
         assert.deepEqual(
             shown.map((row) => [row.rank, row.score, row.probability,
                                 row.newRecord, row.newId, row.oldRecord,
                                 row.oldId]),
             expected.map((row) => [Number(row.rank), row.score,
                                    row.probability, Number(row.new_record),
                                    csvName(row.new_user_id),
                                    Number(row.old_record),
                                    csvName(row.old_user_id)]));
         const head = await page.$$eval('#head div', (divs) =>
           Object.fromEntries(divs.map((d) => [
             d.querySelector('dt').textContent,
             d.querySelector('dd').textContent])));
         assert.equal(head['Pairs above the threshold'], String(csv.length));
         if (!limit) {
           // Every planted registration ranks, its name exactly as stored.
           const names = shown.map((row) => row.newId);
           for (const planted of PLANTED) {
             assert.ok(names.includes(asShown(planted.fresh)),
                       asShown(planted.fresh));
           }
         }
         assert.deepEqual(watch.trouble, []);
         assert.deepEqual(watch.dialogs, []);
         await page.close();
       });
  }

  it('opens every pair with a waterfall whose printed bars sum to its score',
     async () => {
       const run = runDupreview(program, dir);
       assert.equal(run.status, 0, run.out);
       const {page, watch} = await openPage(browser, pageUrl(dir));
       const count = (await rows(page)).length;
       assert.ok(count > 0);
       for (let k = 1; k <= count; ++k) {
         await page.click(`#pairs-body tr.pair:nth-child(${k}) .open`);
         const shown = await waterfall(page);
         assert.equal(shown.total, shown.score);
         assert.equal(shown.steps.reduce((sum, w) => sum + tenths(w), 0),
                      tenths(shown.score), 'pair ' + k);
         assert.equal(shown.labels[0], 'start');
       }
       // The reasons of the last pair opened, from the run's own words.
       const words = await page.$$eval('.reasons .reason-words',
                                       (spans) => spans.map((s) => s.textContent));
       assert.ok(words[0].startsWith('Before looking at any field: about '),
                 words[0]);
       assert.ok(words.every((w) => w.length > 0), words.join(' | '));
       const result = await page.$eval('.reason-result', (p) => p.textContent);
       assert.match(result, /^Score -?\d+\.\d: (Odds of about|Even odds) /);
       assert.deepEqual(watch.trouble, []);
       await page.close();
     });

  it('saves two verdicts that decide --from takes; the next night leaves ' +
         'those two pairs out, its page whole at 390, 1024 and 1280 px',
     async () => {
    let run = runDupreview(program, dir);
    assert.equal(run.status, 0, run.out);
    const before = readCsv(path.join(dir, 'dupreview.csv'));
    assert.ok(before.length >= 2);
    const {page, watch} = await openPage(browser, pageUrl(dir));
    await page.click('#pairs-body tr.pair:nth-child(1) .open');
    await page.keyboard.press('s');  // and on to the second
    await page.keyboard.press('d');
    const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'review-saved-'));
    const caught = await catchDownloads(browser, downloads);
    const saved = caught.next();
    await page.click('#save');
    const file = (await saved).file;
    const lines = fs.readFileSync(file, 'latin1').split('\n');
    assert.equal(lines.length, 4);
    assert.match(lines[1], /,same,\d{4}-\d\d-\d\d$/);
    assert.match(lines[2], /,different,\d{4}-\d\d-\d\d$/);
    await page.close();

    run = runDupreview(program, dir, ['decide', '--from', file]);
    assert.equal(run.status, 0, run.out);
    run = runDupreview(program, dir);
    assert.equal(run.status, 0, run.out);
    const after = readCsv(path.join(dir, 'dupreview.csv'));
    const decided = new Set(before.slice(0, 2).map(keyOf));
    assert.deepEqual(after.map(keyOf),
                     before.map(keyOf).filter((key) => !decided.has(key)));
    const next = await openPage(browser, pageUrl(dir));
    assert.equal(await next.page.$$eval('#head div', (divs) => divs.find(
        (d) => d.querySelector('dt').textContent ===
            'Left out, decided').querySelector('dd').textContent),
                 '2');
    assert.deepEqual([...watch.trouble, ...next.watch.trouble], []);
    await next.page.close();
    fs.rmSync(downloads, {recursive: true, force: true});

    // The second night's page at each width: a tapped pair in view, a
    // verdict moving on, nothing sideways, every column whole.
    const listed = readCsv(path.join(dir, 'dupreview.csv')).length;
    for (const viewport of WIDTHS) {
      const {page, watch} = await openPage(browser, pageUrl(dir), viewport);
      await tapPair(page, viewport, 0);
      let place = await placeOf(page);
      assert.equal(place.title, 'Pair 1', viewport.width + ' px');
      assert.ok(place.detail.inView, viewport.width + ' px');
      await page.keyboard.press('s');
      place = await placeOf(page);
      assert.equal(place.title, listed > 1 ? 'Pair 2' : 'Pair 1');
      assert.ok(place.detail.inView, viewport.width + ' px');
      await (await backButton(page)).click();
      await page.$eval('#list', (list) => list.scrollIntoView());
      place = await placeOf(page);
      assert.deepEqual([place.wider, place.scrolling], [false, []],
                       viewport.width + ' px');
      if (viewport.width >= 1024) assert.deepEqual(place.cut, []);
      assert.deepEqual(watch.trouble, []);
      await page.close();
    }
  });

  it('pictures the page on the sample board', async () => {
    const sample = sampleBoard(source, bbsrec);
    const run = runDupreview(program, sample);
    assert.equal(run.status, 0, run.out);
    const {page, watch} = await openPage(browser, pageUrl(sample),
                                         PICTURE_SIZE);
    assert.ok((await rows(page)).length, 'the sample board lists pairs');
    // As the README shows it (doc/review_page.sh makes that picture).
    await pictureReview(page, path.join(build, 'review_page_sample.png'));
    assert.equal(await page.$eval('#detail-title', (h) => h.textContent),
                 'Pair 1');
    assert.deepEqual(watch.trouble, []);
    await page.close();
    fs.rmSync(sample, {recursive: true, force: true});
  });
});
