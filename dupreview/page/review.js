// The review page: the night's best pairs, each opened field by field with
// a waterfall of its weights, and the reviewer's verdicts kept in the
// browser until "Save decisions" downloads them as dupreview.dec lines.
//
// Every piece of board text reaches the document through textContent or an
// SVG text node built here; nothing is parsed as markup.
(function () {
  'use strict';

  const SVG = 'http://www.w3.org/2000/svg';
  const DEC_HEADER = 'pairing,new_record,old_record,new_user_id,old_user_id,' +
      'fingerprint,levels,fields,verdict,date';
  const VERDICT_WORDS = {
    same: '✓ same',
    different: '✗ different',
    unsure: '? unsure',
  };

  // --- building elements -------------------------------------------------

  // el('td', {className: 'x'}, child, 'text', ...): an element with the
  // given properties and children (strings become text nodes).
  function el(tag, props, ...children) {
    const node = document.createElement(tag);
    setProps(node, props);
    append(node, children);
    return node;
  }

  function svg(tag, attrs, ...children) {
    const node = document.createElementNS(SVG, tag);
    for (const [name, value] of Object.entries(attrs || {})) {
      node.setAttribute(name, String(value));
    }
    append(node, children);
    return node;
  }

  function setProps(node, props) {
    for (const [name, value] of Object.entries(props || {})) {
      if (name === 'dataset') {
        Object.assign(node.dataset, value);
      } else if (name.startsWith('aria-') || name === 'role' ||
                 name === 'scope' || name === 'colspan') {
        node.setAttribute(name, String(value));
      } else {
        node[name] = value;
      }
    }
  }

  function append(node, children) {
    for (const child of children) {
      if (child === null || child === undefined || child === false) continue;
      node.append(typeof child === 'string' ? document.createTextNode(child)
                                            : child);
    }
  }

  function clear(node) {
    node.replaceChildren();
  }

  // --- numbers as the text report prints them --------------------------

  function signed(weight) {
    const text = Math.abs(weight).toFixed(1);
    if (text === '0.0') return '0.0';
    return (weight < 0 ? '-' : '+') + text;
  }

  function score(value) {
    const text = value.toFixed(1);
    return text === '-0.0' ? '0.0' : text;
  }

  // Four decimals, or six where four would round to 1 or 0 and hide how
  // near to certain the pair is: as dupreview.csv prints it.
  function probability(value) {
    const text = value.toFixed(4);
    return text === '1.0000' || text === '0.0000' ? value.toFixed(6) : text;
  }

  function percent(value) {
    return (100 * value).toFixed(1) + '%';
  }

  function count(value) {
    return Number(value).toLocaleString('en-US');
  }

  function plural(n, one, more) {
    return n === 1 ? one : more;
  }

  function today() {
    const now = new Date();
    const pad = (n) => String(n).padStart(2, '0');
    return now.getFullYear() + '-' + pad(now.getMonth() + 1) + '-' +
        pad(now.getDate());
  }

  // --- the data ----------------------------------------------------------

  function readData() {
    const holder = document.getElementById('page-data');
    let data;
    try {
      data = JSON.parse(holder.textContent);
    } catch (error) {
      throw new Error('its data is not JSON (' + error.message + ')');
    }
    if (!data || data.version !== 1) {
      throw new Error('its data is of an unknown version');
    }
    for (const name of ['head', 'histogram', 'fields', 'pairs']) {
      if (!data[name]) throw new Error('its data has no "' + name + '"');
    }
    data.pairs.forEach((pair, index) => {
      pair.key = pair.new.record + ':' + pair.old.record;
      pair.index = index;
    });
    return data;
  }

  // --- verdicts, kept in the browser -------------------------------------

  // Only verdicts are stored (record numbers, the verdict and its date),
  // never a field of a record: localStorage is plain text on the disk.
  // What is stored is the truth: each change reads it first and writes it
  // back with the one change made, so two tabs of the same page add to each
  // other's verdicts instead of overwriting them, and a tab hears of the
  // other's changes (follow).
  class Verdicts {
    constructor(data) {
      this.storageKey = 'dupreview:' + data.board + ':' + data.run + ':' +
          data.pairing;
      this.marks = new Map();  // pair key -> {verdict, date}
      this.saved = new Map();  // pair key -> "verdict,date" as last saved
      this.kept = true;
      this.load();
    }

    // Takes the stored verdicts; where there are none (nothing stored yet,
    // or the browser keeps nothing), those of the page stay.
    load() {
      let stored = null;
      try {
        stored = JSON.parse(window.localStorage.getItem(this.storageKey));
      } catch (error) {
        this.kept = false;
        return;
      }
      if (!stored || typeof stored !== 'object') return;
      this.marks.clear();
      this.saved.clear();
      for (const [key, mark] of Object.entries(stored.marks || {})) {
        if (mark && VERDICT_WORDS[mark.verdict] &&
            /^\d{4}-\d\d-\d\d$/.test(mark.date)) {
          this.marks.set(key, {verdict: mark.verdict, date: mark.date});
        }
      }
      for (const [key, value] of Object.entries(stored.saved || {})) {
        if (typeof value === 'string') this.saved.set(key, value);
      }
    }

    store() {
      const marks = {};
      for (const [key, mark] of this.marks) marks[key] = mark;
      const saved = {};
      for (const [key, value] of this.saved) saved[key] = value;
      try {
        window.localStorage.setItem(this.storageKey,
                                    JSON.stringify({marks, saved}));
        this.kept = true;
      } catch (error) {
        this.kept = false;
      }
    }

    get(key) {
      const mark = this.marks.get(key);
      return mark ? mark.verdict : '';
    }

    // Calls `changed` whenever another tab changes the stored verdicts.
    follow(changed) {
      window.addEventListener('storage', (event) => {
        if (event.key === this.storageKey && event.newValue !== null) {
          this.load();
          changed();
        }
      });
    }

    set(key, verdict) {
      this.load();
      if (verdict) {
        this.marks.set(key, {verdict, date: today()});
      } else {
        this.marks.delete(key);
      }
      this.store();
    }

    // The verdicts a file can carry (same or different) that differ from
    // what was last saved.
    unsaved() {
      let n = 0;
      for (const [key, mark] of this.marks) {
        if (mark.verdict === 'unsure') continue;
        if (this.saved.get(key) !== mark.verdict + ',' + mark.date) ++n;
      }
      for (const key of this.saved.keys()) {
        const mark = this.marks.get(key);
        if (!mark || mark.verdict === 'unsure') ++n;
      }
      return n;
    }

    // The dupreview.dec text of every same or different verdict of the
    // page, in the order of the pairs.
    decisions(pairs) {
      this.load();
      const lines = [DEC_HEADER];
      for (const pair of pairs) {
        const mark = this.marks.get(pair.key);
        if (!mark || mark.verdict === 'unsure') continue;
        lines.push(pair.dec + ',' + mark.verdict + ',' + mark.date);
      }
      return {text: lines.join('\n') + '\n', count: lines.length - 1};
    }

    markSaved() {
      this.load();
      this.saved.clear();
      for (const [key, mark] of this.marks) {
        if (mark.verdict !== 'unsure') {
          this.saved.set(key, mark.verdict + ',' + mark.date);
        }
      }
      this.store();
    }
  }

  // --- the summary -------------------------------------------------------

  function showSummary(data) {
    const head = data.head;
    const modelWords = {
      learned: 'learned from tonight\'s files',
      defaults: 'built-in defaults (too few candidates)',
      file: 'read from a model file',
    };
    const items = [
      ['Date', data.date],
      ['Pairing', data.pairing],
      ['New records', count(head.new_records)],
      ['Old records', count(head.old_records)],
      ['Candidates', count(head.candidates)],
      ['Pairs scored', count(head.scored)],
      ['Left out, decided', count(head.decided)],
      ['Changed since decided', count(head.changed)],
      ['Skipped by the cap', count(head.capped_values) + ' values'],
      ['Threshold', 'p ' + data.threshold + ', score ' +
           score(data.threshold_score)],
      ['Pairs above the threshold', count(head.above)],
      ['Expected true pairs', Number(head.expected_true).toFixed(1)],
      ['True pairs no key finds (est.)', Number(head.unseen).toFixed(1)],
      ['False discoveries (est.)', percent(head.fdr)],
      ['False negatives (est.)', percent(head.fnr)],
      ['Model', modelWords[head.model] || String(head.model)],
    ];
    const list = document.getElementById('head');
    for (const [term, value] of items) {
      list.append(el('div', {}, el('dt', {}, term), el('dd', {}, value)));
    }
    document.getElementById('run-line').textContent =
        data.date + ' · ' + data.pairing + ' pairing · ' + count(head.above) +
        plural(head.above, ' pair', ' pairs') + ' above the threshold, ' +
        count(data.pairs.length) + ' on this page';
    document.title = 'Duplicate review ' + data.date + ' (' + data.pairing +
        ')';
    showHistogram(data);
    showCapped(data.capped || []);
  }

  function showHistogram(data) {
    const bins = data.histogram.filter((bin) => bin.to > bin.from);
    const holder = document.getElementById('histogram');
    const caption = document.getElementById('histogram-caption');
    if (!bins.length) {
      caption.textContent = 'No pair was scored.';
      return;
    }
    const width = 560;
    const height = 130;
    const left = 44;
    const bottom = 30;
    const top = 22;
    const low = Math.min(...bins.map((bin) => bin.from));
    const high = Math.max(...bins.map((bin) => bin.to));
    const most = Math.max(1, ...bins.map((bin) => bin.count));
    const x = (s) => left + (s - low) / (high - low) * (width - left - 8);
    // Most candidates score low and a few high: heights on a log scale
    // keep the few visible.
    const y = (n) => n <= 0 ? 0 :
        Math.max(1, Math.log10(n + 1) / Math.log10(most + 1) *
                        (height - top - bottom));
    const chart = svg('svg', {
      viewBox: '0 0 ' + width + ' ' + height,
      role: 'img',
      'aria-labelledby': 'histogram-title',
      class: 'histogram-chart',
    });
    chart.append(svg('title', {id: 'histogram-title'},
                     'Scores of the pairs, with the threshold at score ' +
                         score(data.threshold_score)));
    for (const bin of bins) {
      const h = y(bin.count);
      const above = bin.from >= data.threshold_score;
      const bar = svg('rect', {
        x: x(bin.from) + 0.5,
        y: height - bottom - h,
        width: Math.max(1, x(bin.to) - x(bin.from) - 1),
        height: h,
        class: above ? 'bin above' : 'bin',
      });
      bar.append(svg('title', {},
                     score(bin.from) + ' to ' + score(bin.to) + ': ' +
                         count(bin.count) +
                         plural(bin.count, ' pair', ' pairs')));
      chart.append(bar);
    }
    chart.append(svg('line', {
      x1: left, x2: width - 8, y1: height - bottom, y2: height - bottom,
      class: 'axis',
    }));
    const step = niceStep((high - low) / 8);
    for (let s = Math.ceil(low / step) * step; s <= high; s += step) {
      chart.append(svg('line', {
        x1: x(s), x2: x(s), y1: height - bottom, y2: height - bottom + 4,
        class: 'axis',
      }));
      chart.append(svg('text', {x: x(s), y: height - bottom + 16,
                                class: 'tick'}, String(Math.round(s))));
    }
    chart.append(svg('text', {x: 4, y: top - 8, class: 'tick start'},
                     count(most) + (most === 1 ? ' pair' : ' pairs')));
    const t = Math.min(Math.max(data.threshold_score, low), high);
    chart.append(svg('line', {
      x1: x(t), x2: x(t), y1: top - 6, y2: height - bottom,
      class: 'threshold',
    }));
    chart.append(svg('text', {x: x(t) + 4, y: top - 8, class: 'threshold-label'},
                     '▼ threshold ' + score(data.threshold_score)));
    holder.append(chart);
    caption.textContent = 'Scores of the ' + count(data.head.scored) +
        plural(data.head.scored, ' pair', ' pairs') +
        ' scored (bar heights on a log scale); pairs right of the ' +
        'dashed line, score ' + score(data.threshold_score) +
        ' (probability ' + data.threshold + '), are above the threshold.';
  }

  function niceStep(raw) {
    for (const step of [1, 2, 5, 10, 20, 50, 100]) {
      if (step >= raw) return step;
    }
    return 200;
  }

  function showCapped(capped) {
    const holder = document.getElementById('capped');
    if (!capped.length) return;
    holder.append(el('h3', {}, 'Values held by too many records, skipped'));
    const list = el('ul', {className: 'capped'});
    for (const item of capped) {
      list.append(el('li', {}, el('span', {className: 'key'}, item.key), ' ',
                     el('span', {className: 'value'}, item.value), ' — ',
                     count(item.records) +
                         plural(item.records, ' record', ' records')));
    }
    holder.append(list);
  }

  // --- the list of pairs -------------------------------------------------

  // Each column: its heading, the value it sorts by and which way a first
  // click sorts it.
  const COLUMNS = [
    {key: 'rank', title: '#', value: (p) => p.rank, first: 1},
    {key: 'score', title: 'Score', value: (p) => p.score, first: -1},
    {key: 'probability', title: 'Probability', value: (p) => p.probability,
     first: -1},
    {key: 'new_record', title: 'New', value: (p) => p.new.record, first: 1},
    {key: 'new_user_id', title: 'New user ID', value: (p) => p.new.user_id,
     first: 1, text: true},
    {key: 'old_record', title: 'Old', value: (p) => p.old.record, first: 1},
    {key: 'old_user_id', title: 'Old user ID', value: (p) => p.old.user_id,
     first: 1, text: true},
    {key: 'group', title: 'Group', value: (p) => p.group || Infinity, first: 1,
     groups: true},
    {key: 'verdict', title: 'Verdict', value: null, first: 1, text: true},
  ];

  // Each column's cell: build() makes its contents once, for the template
  // the rows are cloned from; fill(cell, pair, list) writes a pair into a
  // clone's cell.
  const CELLS = {
    rank: {
      build: () => [el('span', {className: 'current-mark',
                                'aria-hidden': 'true'}, '▶'),
                    el('button', {type: 'button', className: 'open'})],
      fill: (cell, pair) => {
        const open = cell.lastChild;
        open.textContent = String(pair.rank);
        open.setAttribute('aria-label', 'Open pair ' + pair.rank);
      },
    },
    score: {
      build: () => [el('span', {className: 'bar-track', 'aria-hidden': 'true'},
                       el('span', {className: 'bar'})),
                    el('span', {className: 'num score-value'})],
      fill: (cell, pair, list) => {
        const bar = cell.firstChild.firstChild;
        bar.className = 'bar ' + (pair.score >= 0 ? 'plus' : 'minus');
        bar.style.width = list.barWidth(pair.score) + '%';
        cell.lastChild.textContent = score(pair.score);
      },
    },
    probability: {
      build: () => [el('span', {className: 'num'})],
      fill: (cell, pair) => {
        cell.firstChild.textContent = probability(pair.probability);
      },
    },
    new_record: {
      build: () => [],
      fill: (cell, pair) => {
        cell.textContent = String(pair.new.record);
      },
    },
    new_user_id: {
      build: () => [el('span', {className: 'name'})],
      fill: (cell, pair) => {
        cell.firstChild.textContent = pair.new.user_id;
        cell.title = pair.new.user_id;
      },
    },
    old_record: {
      build: () => [],
      fill: (cell, pair) => {
        cell.textContent = String(pair.old.record);
      },
    },
    old_user_id: {
      build: () => [el('span', {className: 'name'})],
      fill: (cell, pair) => {
        cell.firstChild.textContent = pair.old.user_id;
        cell.title = pair.old.user_id;
      },
    },
    group: {
      build: () => [],
      fill: (cell, pair) => {
        cell.textContent = pair.group ? String(pair.group) : '';
      },
    },
    verdict: {
      build: () => [el('span', {className: 'verdict-mark'})],
      fill: (cell, pair) => {
        if (pair.changed) {
          cell.append(' ', el('span', {className: 'changed'}, '⚠ changed'));
        }
      },
    },
  };

  // Rows above and below the screen that the list keeps in the document,
  // so that scrolling a little shows rows at once.
  const ROWS_AROUND = 25;

  // The list. Its rows are built once, cloned from one template, and kept;
  // every row is of one height (review.css), on a fixed grid of columns, so
  // that the list can hold in the document only the rows on the screen and
  // a few around them (the rest is padding of their height): sorting,
  // filtering and scrolling put the few rows of the new place there, and
  // the keys move a mark from one row to another. Printing puts every row
  // in.
  class PairList {
    constructor(data, verdicts, onOpen) {
      this.data = data;
      this.verdicts = verdicts;
      this.onOpen = onOpen;
      this.hasGroups = data.pairs.some((pair) => pair.group > 0);
      this.columns = COLUMNS.filter((c) => !c.groups || this.hasGroups);
      this.sort = {key: 'rank', direction: 1};
      this.view = [];
      this.position = new Map();  // pair -> its place in view
      this.items = [];  // the list's rows in order: pairs and group numbers
      this.place = new Map();  // pair -> its place in items
      this.shown = {first: 0, last: -1};
      this.rowHeight = 40;  // measured on the first rows shown
      this.printing = false;
      this.groupRows = new Map();
      this.selected = null;
      this.focusRows = true;
      this.collator = new Intl.Collator(undefined, {sensitivity: 'base',
                                                     numeric: true});
      let low = 0;
      let high = 1;
      for (const pair of data.pairs) {
        low = Math.min(low, pair.score);
        high = Math.max(high, pair.score);
      }
      this.scoreLow = low;
      this.scoreHigh = high;
      this.groups = this.groupSizes();
      this.body = document.getElementById('pairs-body');
      const table = document.getElementById('pairs');
      table.classList.toggle('with-groups', this.hasGroups);
      this.buildHead();
      this.buildRows();
      this.bindControls();
      this.bindWindow();
      if (this.hasGroups) {
        document.getElementById('keep-groups-label').hidden = false;
      }
      if (!data.pairs.length) {
        document.getElementById('no-pairs').hidden = false;
        table.hidden = true;
      }
      this.refresh();
      this.prepareFind();
    }

    buildHead() {
      const row = document.getElementById('pairs-head');
      this.headCells = new Map();
      for (const column of this.columns) {
        const button = el('button', {type: 'button', className: 'sort'},
                          column.title, el('span', {className: 'sort-mark',
                                                    'aria-hidden': 'true'}));
        button.addEventListener('click', () => this.sortBy(column.key));
        const cell = el('th', {scope: 'col', role: 'columnheader',
                               className: 'col-' + column.key}, button);
        this.headCells.set(column.key, cell);
        row.append(cell);
      }
    }

    // The template the rows are cloned from; one listener on the list's
    // body answers the clicks of them all.
    buildRows() {
      this.template = el('tr', {className: 'pair', role: 'row'});
      for (const column of this.columns) {
        this.template.append(el('td', {className: 'col-' + column.key,
                                       role: 'cell'},
                                ...CELLS[column.key].build()));
      }
      this.fills = this.columns.map((column) => CELLS[column.key].fill);
      this.body.addEventListener('click', (event) => {
        const row = event.target.closest('tr.pair');
        if (!row) return;
        const pair = this.data.pairs[Number(row.dataset.index)];
        this.select(pair, Boolean(event.target.closest('.open')));
      });
    }

    // The row of `pair`, built the first time it is asked for (most rows
    // of a long list are never shown) and kept.
    rowOf(pair) {
      if (!pair.row) {
        const row = this.template.cloneNode(true);
        row.dataset.index = String(pair.index);
        const cells = row.children;
        for (let k = 0; k < this.fills.length; ++k) {
          this.fills[k](cells[k], pair, this);
        }
        pair.row = row;
        pair.verdictCell = row.querySelector('.verdict-mark');
        this.showVerdict(pair);
      }
      return pair.row;
    }

    barWidth(value) {
      const span = this.scoreHigh - this.scoreLow;
      return Math.max(2, Math.round(100 * (value - this.scoreLow) / span));
    }

    showVerdict(pair) {
      if (!pair.row) return;  // built with its verdict when first shown
      const verdict = this.verdicts.get(pair.key);
      const words = verdict ? VERDICT_WORDS[verdict] : '';
      if (pair.verdictCell.textContent !== words) {
        pair.verdictCell.textContent = words;
      }
      pair.row.dataset.verdict = verdict || 'none';
    }

    bindControls() {
      this.filter = document.getElementById('filter');
      this.minProbability = document.getElementById('min-probability');
      this.maxProbability = document.getElementById('max-probability');
      this.show = document.getElementById('show');
      this.keepGroups = document.getElementById('keep-groups');
      for (const control of [this.filter, this.minProbability,
                             this.maxProbability]) {
        control.addEventListener('input', () => this.refresh());
      }
      for (const control of [this.show, this.keepGroups]) {
        control.addEventListener('change', () => this.refresh());
      }
    }

    sortBy(key) {
      if (this.sort.key === key) {
        this.sort.direction = -this.sort.direction;
      } else {
        const column = this.columns.find((c) => c.key === key);
        this.sort = {key, direction: column.first};
      }
      this.refresh();
    }

    // The pairs of `view` in the order of the sorted column, ties in the
    // list's own order. Each pair's sort value is read once, not at every
    // comparison.
    sorted(view) {
      const column = this.columns.find((c) => c.key === this.sort.key);
      const value = column.value ||
          ((p) => this.verdicts.get(p.key) || '\uffff');
      const direction = this.sort.direction;
      const keyed = view.map((pair) => ({pair, value: value(pair)}));
      const collate = this.collator.compare;
      keyed.sort((a, b) => {
        const order = column.text ? collate(a.value, b.value) :
            (a.value < b.value ? -1 : a.value > b.value ? 1 : 0);
        return order * direction || a.pair.index - b.pair.index;
      });
      return keyed.map((item) => item.pair);
    }

    matches(pair, words, low, high, show) {
      if (low !== null && pair.probability < low) return false;
      if (high !== null && pair.probability > high) return false;
      const verdict = this.verdicts.get(pair.key);
      if (show === 'open' && verdict) return false;
      if (show === 'changed' && !pair.changed) return false;
      if (['same', 'different', 'unsure'].includes(show) && verdict !== show) {
        return false;
      }
      if (!words.length) return true;
      if (!pair.haystack) this.haystack(pair);
      return words.every((word) => pair.haystack.includes(word));
    }

    // The text Find looks in: the pair's record numbers, user IDs and
    // fields, in lower case.
    haystack(pair) {
      const parts = [pair.new.record, pair.old.record, pair.new.user_id,
                     pair.old.user_id];
      for (const side of [pair.new, pair.old]) {
        for (const value of Object.values(side.fields || {})) {
          parts.push(value);
        }
      }
      pair.haystack = parts.join('\n').toLocaleLowerCase();
    }

    // Builds the text of Find for every pair while the browser is idle, so
    // that the first word typed does not wait for all of it.
    prepareFind() {
      const pairs = this.data.pairs;
      let next = 0;
      const work = (deadline) => {
        while (next < pairs.length && deadline.timeRemaining() > 1) {
          const end = Math.min(pairs.length, next + 200);
          for (; next < end; ++next) {
            if (!pairs[next].haystack) this.haystack(pairs[next]);
          }
        }
        if (next < pairs.length) requestIdleCallback(work);
      };
      if (window.requestIdleCallback) requestIdleCallback(work);
    }

    readProbability(input) {
      if (input.value.trim() === '') return null;
      const value = Number(input.value);
      return Number.isFinite(value) ? value : null;
    }

    refresh() {
      const words = this.filter.value.toLocaleLowerCase().split(/\s+/)
                        .filter((word) => word.length);
      const low = this.readProbability(this.minProbability);
      const high = this.readProbability(this.maxProbability);
      const show = this.show.value;
      let view = this.sorted(this.data.pairs.filter(
          (pair) => this.matches(pair, words, low, high, show)));
      const together = this.hasGroups && this.keepGroups.checked;
      if (together) view = this.groupsTogether(view);
      this.view = view;
      this.position = new Map(view.map((pair, k) => [pair, k]));
      this.placeRows(view, together);
      for (const [key, cell] of this.headCells) {
        const sorted = key === this.sort.key;
        cell.setAttribute('aria-sort', !sorted ? 'none' :
                          this.sort.direction > 0 ? 'ascending' : 'descending');
        cell.querySelector('.sort-mark').textContent =
            !sorted ? '' : this.sort.direction > 0 ? ' ▲' : ' ▼';
      }
      document.getElementById('row-count').textContent =
          view.length === this.data.pairs.length ?
              count(view.length) + plural(view.length, ' pair', ' pairs') :
              count(view.length) + ' of ' + count(this.data.pairs.length) +
                  ' pairs shown';
    }

    // Lists the rows of `view` in its order, with a heading row before
    // each group where the groups are kept together, and shows those on
    // the screen.
    placeRows(view, together) {
      const items = [];
      this.place = new Map();
      let group = 0;
      for (const pair of view) {
        if (together && pair.group && pair.group !== group) {
          items.push(pair.group);
        }
        group = pair.group;
        this.place.set(pair, items.length);
        items.push(pair);
      }
      this.items = items;
      document.getElementById('pairs').setAttribute(
          'aria-rowcount', String(items.length + 1));
      this.showRows(true);
    }

    // The list follows the scrolling and the window's size, and holds
    // every row while it is printed.
    bindWindow() {
      let pending = false;
      let resized = false;
      const later = () => {
        if (pending) return;
        pending = true;
        requestAnimationFrame(() => {
          pending = false;
          // A new width may give the rows a new height: measured again.
          this.showRows(resized);
          resized = false;
        });
      };
      window.addEventListener('scroll', later, {passive: true});
      window.addEventListener('resize', () => {
        resized = true;
        later();
      });
      const printing = (on) => {
        if (this.printing === on) return;
        this.printing = on;
        this.showRows(true);
      };
      window.addEventListener('beforeprint', () => printing(true));
      window.addEventListener('afterprint', () => printing(false));
      window.matchMedia('print').addEventListener(
          'change', (event) => printing(event.matches));
    }

    // The places in items of the first and the last row to hold: those on
    // the screen and ROWS_AROUND either side (all of them to print).
    rowsWanted() {
      const n = this.items.length;
      if (this.printing) return {first: 0, last: n - 1};
      const top = this.body.getBoundingClientRect().top;
      const h = this.rowHeight;
      const from = Math.max(0, -top);
      const to = Math.max(0, window.innerHeight - top);
      return {
        first: Math.max(0, Math.floor(from / h) - ROWS_AROUND),
        last: Math.min(n - 1, Math.floor(to / h) + ROWS_AROUND),
      };
    }

    // Puts into the list the rows it should hold now (`always`: even where
    // they are those it holds), with padding of the height of the rest.
    showRows(always) {
      const want = this.rowsWanted();
      if (!always && want.first === this.shown.first &&
          want.last === this.shown.last) {
        return;
      }
      const rows = [];
      for (let k = want.first; k <= want.last; ++k) {
        const item = this.items[k];
        const row = typeof item === 'number' ? this.groupRow(item) :
            this.rowOf(item);
        row.setAttribute('aria-rowindex', String(k + 2));
        rows.push(row);
      }
      const h = this.rowHeight;
      const padded = !this.printing;
      this.body.style.paddingTop = padded ? want.first * h + 'px' : '';
      this.body.style.paddingBottom = padded ?
          Math.max(0, this.items.length - 1 - want.last) * h + 'px' : '';
      this.putRows(rows);
      this.shown = want;
      if (padded) this.measureRows();
    }

    // Makes `rows` the list's rows, in their order, leaving in place those
    // it holds already in that order: scrolling adds and removes rows at
    // the ends only, so the row with the keyboard's focus keeps it.
    putRows(rows) {
      const keep = new Set(rows);
      for (const child of [...this.body.children]) {
        if (!keep.has(child)) child.remove();
      }
      let next = this.body.firstChild;
      for (const row of rows) {
        if (row === next) {
          next = next.nextSibling;
        } else {
          this.body.insertBefore(row, next);
        }
      }
    }

    // The height of a row as the style gives it at this width; where it is
    // not the one the padding was reckoned with, the rows are placed again.
    measureRows() {
      const row = this.body.querySelector('tr.pair');
      if (!row) return;
      const h = row.getBoundingClientRect().height;
      if (h > 0 && Math.abs(h - this.rowHeight) > 0.25) {
        this.rowHeight = h;
        this.showRows(true);
      }
    }

    // Scrolls the window, where need be, so that the row at `place` shows
    // whole below the list's headings, and puts it into the list.
    reveal(place) {
      const top = this.body.getBoundingClientRect().top +
          place * this.rowHeight;
      const head = Math.max(0, document.getElementById('pairs-head')
                                   .getBoundingClientRect().bottom);
      if (top < head) {
        window.scrollBy(0, top - head);
      } else if (top + this.rowHeight > window.innerHeight) {
        window.scrollBy(0, top + this.rowHeight - window.innerHeight);
      }
      this.showRows(false);
    }

    // The pairs of a group next to each other, the group where its first
    // pair falls in the sorted list.
    groupsTogether(view) {
      const first = new Map();
      view.forEach((pair, position) => {
        if (pair.group && !first.has(pair.group)) {
          first.set(pair.group, position);
        }
      });
      const place = (pair, position) =>
          pair.group ? first.get(pair.group) : position;
      return view.map((pair, position) => ({pair, position}))
          .sort((a, b) => place(a.pair, a.position) -
                          place(b.pair, b.position) ||
                          a.position - b.position)
          .map((item) => item.pair);
    }

    // Each group's count of records and of pairs, counted once.
    groupSizes() {
      const groups = new Map();
      for (const pair of this.data.pairs) {
        if (!pair.group) continue;
        if (!groups.has(pair.group)) {
          groups.set(pair.group, {records: new Set(), pairs: 0});
        }
        const group = groups.get(pair.group);
        group.records.add(pair.new.record);
        group.records.add(pair.old.record);
        ++group.pairs;
      }
      return groups;
    }

    groupRow(group) {
      if (!this.groupRows.has(group)) {
        const sizes = this.groups.get(group);
        this.groupRows.set(group, el('tr', {className: 'group-row',
                                            role: 'row'},
            el('th', {colspan: this.columns.length, scope: 'rowgroup',
                      role: 'rowheader'},
               'Group ' + group + ': ' + sizes.records.size + ' records, ' +
                   sizes.pairs + plural(sizes.pairs, ' pair', ' pairs'))));
      }
      return this.groupRows.get(group);
    }

    // Marks `pair` as the current one and opens it; `focus` moves the
    // keyboard's focus to its row (unless the opened pair covers the list).
    select(pair, focus) {
      if (this.selected !== pair) {
        if (this.selected) {
          this.selected.row.classList.remove('current');
          this.selected.row.removeAttribute('aria-current');
        }
        this.selected = pair;
        this.rowOf(pair).classList.add('current');
        pair.row.setAttribute('aria-current', 'true');
      }
      if (this.place.has(pair)) this.reveal(this.place.get(pair));
      if (focus && this.focusRows) {
        pair.row.querySelector('.open').focus({preventScroll: true});
      }
      this.onOpen(pair);
    }

    step(direction) {
      if (!this.view.length) return;
      let position = this.selected ? this.position.get(this.selected) : -1;
      if (position === undefined || position < 0) {
        position = direction > 0 ? 0 : this.view.length - 1;
      } else {
        position = Math.min(this.view.length - 1,
                            Math.max(0, position + direction));
      }
      this.select(this.view[position], true);
    }

    // The next pair of the list after `pair` without a verdict, wrapping
    // round to the top; null where every pair listed has one.
    nextOpen(pair) {
      const start = this.position.get(pair) ?? -1;
      const n = this.view.length;
      for (let k = 1; k <= n; ++k) {
        const next = this.view[(start + k) % n];
        if (next !== pair && !this.verdicts.get(next.key)) return next;
      }
      return null;
    }
  }

  // --- a pair opened -----------------------------------------------------

  // Which characters of `a` and of `b` agree: a longest common subsequence,
  // ignoring case, so "JON SMITH" and "JOHN SMITH" mark all but the H.
  function agreement(a, b) {
    const x = Array.from(a);
    const y = Array.from(b);
    const markA = new Array(x.length).fill(false);
    const markB = new Array(y.length).fill(false);
    if (!x.length || !y.length || x.length * y.length > 250000) {
      return {x, y, markA, markB};
    }
    const fold = (c) => c.toLocaleUpperCase();
    const xs = x.map(fold);
    const ys = y.map(fold);
    const cols = y.length + 1;
    const table = new Uint16Array((x.length + 1) * cols);
    for (let i = x.length - 1; i >= 0; --i) {
      for (let j = y.length - 1; j >= 0; --j) {
        table[i * cols + j] = xs[i] === ys[j] ?
            table[(i + 1) * cols + j + 1] + 1 :
            Math.max(table[(i + 1) * cols + j], table[i * cols + j + 1]);
      }
    }
    let i = 0;
    let j = 0;
    while (i < x.length && j < y.length) {
      if (xs[i] === ys[j]) {
        // A blank agreeing with a blank says nothing; leave it unmarked.
        if (xs[i].trim()) {
          markA[i] = true;
          markB[j] = true;
        }
        ++i;
        ++j;
      } else if (table[(i + 1) * cols + j] >= table[i * cols + j + 1]) {
        ++i;
      } else {
        ++j;
      }
    }
    return {x, y, markA, markB};
  }

  function marked(chars, marks) {
    const holder = el('span', {className: 'value'});
    let run = '';
    let runAgrees = false;
    const flush = () => {
      if (!run) return;
      holder.append(runAgrees ? el('mark', {className: 'agree'}, run)
                              : document.createTextNode(run));
      run = '';
    };
    chars.forEach((c, k) => {
      if (marks[k] !== runAgrees) {
        flush();
        runAgrees = marks[k];
      }
      run += c;
    });
    flush();
    if (!chars.length) {
      holder.append(el('span', {className: 'blank'}, '(blank)'));
    }
    return holder;
  }

  const LEVEL_MARKS = {exact: '=', different: '≠', blank: '–'};

  function levelText(level) {
    if (!level) return '';
    return (LEVEL_MARKS[level] || '≈') + ' ' + level;
  }

  // The weight the waterfall gives `field`: its step is labelled with the
  // field's name first ("name exact").
  function fieldWeight(pair, field) {
    for (const step of pair.waterfall || []) {
      if (step.label === field || step.label.startsWith(field + ' ')) {
        return step.weight;
      }
    }
    return null;
  }

  // The field's label as the page data names it ("Line 2"), or its name.
  function fieldLabel(data, field) {
    return (data.field_labels || {})[field] || field;
  }

  class Detail {
    constructor(data, verdicts, onVerdict) {
      this.data = data;
      this.verdicts = verdicts;
      this.onVerdict = onVerdict;
      this.pair = null;
      this.width = 600;
      this.body = document.getElementById('detail-body');
    }

    // Back to no pair shown (the list's mark stays on the pair).
    close() {
      this.pair = null;
      this.body.hidden = true;
      clear(this.body);
      document.getElementById('detail-hint').hidden = false;
      document.getElementById('detail-close').hidden = true;
      document.getElementById('detail-title').textContent = 'Pair';
    }

    show(pair) {
      this.pair = pair;
      // The waterfall is drawn to the width it has, so that its words keep
      // their size on a phone and nothing needs scrolling sideways. The
      // width is read before anything here changes, so that the browser
      // does not lay out the old pair only to measure it.
      const shown = !this.body.hidden;
      if (shown) this.width = this.body.clientWidth || this.width;
      document.getElementById('detail-hint').hidden = true;
      document.getElementById('detail-close').hidden = false;
      this.body.hidden = false;
      if (!shown) this.width = this.body.clientWidth || this.width;
      clear(this.body);
      document.getElementById('detail-title').textContent =
          'Pair ' + pair.rank;
      const facts = el('p', {className: 'facts'},
                       'Score ', el('strong', {className: 'detail-score'},
                                    score(pair.score)),
                       ', probability ',
                       el('strong', {}, probability(pair.probability)),
                       pair.group ? ', group ' + pair.group : '');
      if (pair.changed) {
        const earlier = pair.earlier_verdict ?
            ' (' + pair.earlier_verdict + ', ' + pair.earlier_date +
                '); changed since: ' + pair.changed_fields :
            '';
        facts.append(' ', el('span', {className: 'changed'},
                             '⚠ changed since its last verdict' + earlier));
      }
      this.body.append(facts, this.verdictButtons(pair),
                       this.fieldTable(pair), this.waterfall(pair));
    }

    verdictButtons(pair) {
      const current = this.verdicts.get(pair.key);
      const group = el('div', {className: 'verdicts', role: 'group',
                               'aria-label': 'Verdict'});
      const choices = [
        ['same', 'Same person', 's'],
        ['different', 'Different people', 'd'],
        ['unsure', 'Unsure', 'u'],
        ['', 'Clear', 'c'],
      ];
      for (const [verdict, words, key] of choices) {
        const button = el('button', {
          type: 'button',
          className: 'verdict verdict-' + (verdict || 'clear'),
          'aria-pressed': verdict && verdict === current ? 'true' : 'false',
          dataset: {verdict},
        }, (verdict ? VERDICT_WORDS[verdict].split(' ')[0] + ' ' : '') + words,
           ' ', el('kbd', {}, key));
        button.addEventListener('click', () => this.onVerdict(pair, verdict));
        group.append(button);
      }
      return group;
    }

    fieldTable(pair) {
      const table = el('table', {className: 'fields'});
      table.append(el('caption', {},
                      'Both records; underlined characters agree'));
      table.append(el('thead', {}, el('tr', {},
          el('th', {scope: 'col'}, 'Field'),
          el('th', {scope: 'col'}, 'New record ' + pair.new.record),
          el('th', {scope: 'col'}, 'Old record ' + pair.old.record),
          el('th', {scope: 'col'}, 'Level'),
          el('th', {scope: 'col', className: 'num'}, 'Weight'))));
      const body = el('tbody');
      // The name compared is the user ID; where it is not (a name field of
      // its own), the user IDs get a row of their own.
      const names = (side) => (side.fields || {}).name;
      if (names(pair.new) !== pair.new.user_id ||
          names(pair.old) !== pair.old.user_id) {
        const ids = agreement(pair.new.user_id, pair.old.user_id);
        body.append(el('tr', {className: 'user-id'},
                       el('th', {scope: 'row'}, 'User ID'),
                       el('td', {}, marked(ids.x, ids.markA)),
                       el('td', {}, marked(ids.y, ids.markB)),
                       el('td'), el('td')));
      }
      for (const field of this.data.fields) {
        const a = (pair.new.fields || {})[field] || '';
        const b = (pair.old.fields || {})[field] || '';
        const marks = agreement(a, b);
        const weight = fieldWeight(pair, field);
        const level = (pair.levels || {})[field] || '';
        body.append(el('tr', {className: 'level-' + (level || 'none')},
                       el('th', {scope: 'row'}, fieldLabel(this.data, field)),
                       el('td', {}, marked(marks.x, marks.markA)),
                       el('td', {}, marked(marks.y, marks.markB)),
                       el('td', {className: 'level'}, levelText(level)),
                       el('td', {className: 'num'},
                          weight === null ? '' : signed(weight))));
      }
      table.append(body);
      return el('div', {className: 'table-wrap'}, table);
    }

    // The waterfall: each step a bar from the running total, the last the
    // total itself. The printed steps add up to the printed score.
    waterfall(pair) {
      const steps = pair.waterfall || [];
      const rowHeight = 22;
      const width = Math.round(Math.max(280, Math.min(600, this.width)));
      // Room for the longest label (about 6 px a character at 11 px), but
      // never more than half the width, nor less than the usual part.
      const longest = Math.max(13, ...steps.map((s) => s.label.length));
      const labelWidth = Math.round(Math.min(width * 0.5, Math.max(
          width * 0.28, longest * 6.2 + 12)));
      const valueWidth = 52;
      const height = (steps.length + 1) * rowHeight + 26;
      let running = 0;
      const spans = steps.map((step) => {
        const from = running;
        running += step.weight;
        return {step, from, to: running};
      });
      const ends = [0, pair.score, ...spans.map((s) => s.to)];
      const low = Math.min(...ends);
      const high = Math.max(...ends);
      const plot = width - labelWidth - valueWidth;
      const x = (v) => labelWidth + (high === low ? 0 :
                                     (v - low) / (high - low) * plot);
      const chart = svg('svg', {
        viewBox: '0 0 ' + width + ' ' + height,
        role: 'img',
        class: 'waterfall',
        'aria-label': 'Weights of pair ' + pair.rank + ': ' +
            steps.map((s) => s.label + ' ' + signed(s.weight)).join(', ') +
            '; total ' + score(pair.score),
      });
      chart.append(svg('line', {x1: x(0), x2: x(0), y1: 4, y2: height - 22,
                                class: 'zero'}));
      const row = (k, label, from, to, value, kind) => {
        const y = 6 + k * rowHeight;
        const g = svg('g', {class: 'wf-step ' + kind});
        g.append(svg('text', {x: labelWidth - 8, y: y + 14,
                              class: 'wf-label'}, label));
        const left = Math.min(x(from), x(to));
        g.append(svg('rect', {x: left, y: y + 2,
                              width: Math.max(1.5, Math.abs(x(to) - x(from))),
                              height: rowHeight - 6, class: 'wf-bar'}));
        g.append(svg('text', {x: Math.max(x(from), x(to)) + 4, y: y + 14,
                              class: 'wf-value'}, value));
        if (k > 0) {
          g.append(svg('line', {x1: x(from), x2: x(from), y1: y - 4,
                                y2: y + 2, class: 'wf-link'}));
        }
        chart.append(g);
      };
      spans.forEach((s, k) => {
        row(k, s.step.label, s.from, s.to, signed(s.step.weight),
            s.step.weight >= 0 ? 'plus' : 'minus');
      });
      row(spans.length, 'total (score)', 0, pair.score, score(pair.score),
          'total');
      chart.append(svg('text', {x: labelWidth, y: height - 6, class: 'tick'},
                       'Bars: + adds to the score, - takes from it'));
      // Each weight's reason in words, as dupreview.txt and explain give
      // it, and the result as odds.
      const reasons = el('ol', {className: 'reasons'});
      // A field's step is named by the field's label and its level.
      const reasonLabel = (step) => !step.field ? step.label :
          fieldLabel(this.data, step.field) + ': ' +
          step.label.slice(step.field.length + 1);
      for (const step of steps) {
        reasons.append(el('li', {className: 'reason'},
                          el('span', {className: 'reason-label'},
                             reasonLabel(step)),
                          ' ',
                          el('span', {className: 'num reason-weight'},
                             signed(step.weight)),
                          ' ',
                          el('span', {className: 'reason-words'},
                             (this.data.reasons || [])[step.words] || '')));
      }
      const result = el('p', {className: 'reason-result'},
                        'Score ' + score(pair.score) + ': ' +
                        ((this.data.reasons || [])[pair.result] || ''));
      return el('figure', {className: 'waterfall-figure'}, chart,
                el('figcaption', {}, this.data.weight_words || ''),
                reasons, result);
    }
  }

  // --- the page ----------------------------------------------------------

  // On a narrow screen the opened pair covers the list as a panel of its
  // own, so that it shows where the reviewer tapped, not below the whole
  // list. Opening it adds an entry to the browser's history, so that Back
  // (the browser's, the panel's button or Escape) closes it; the list
  // beneath never moves, so it is where it was.
  class PairPanel {
    constructor(detail, list) {
      this.detail = detail;
      this.list = list;
      this.narrow = window.matchMedia('(max-width: 760px)');
      this.section = document.getElementById('detail');
      this.closeButton = document.getElementById('detail-close');
      // What the panel covers: out of reach of the keyboard and a screen
      // reader while it is open.
      this.covered = [document.querySelector('header.top'),
                      document.getElementById('summary'),
                      document.getElementById('list')];
      this.isOpen = false;
      // A reload keeps the history entry of a panel that is gone.
      if (history.state && history.state.dupreviewPair) {
        history.replaceState(null, '');
      }
      this.closeButton.addEventListener('click', () => this.back());
      window.addEventListener('popstate', () => {
        if (this.isOpen && !(history.state && history.state.dupreviewPair)) {
          this.close();
        }
      });
    }

    // Opens `pair` from the list. A pair already open stays as it is: a
    // step past either end of the list, or a click on the open pair,
    // changes nothing on the screen, and building the same detail again
    // would only give the browser a frame to draw with nothing new in it.
    open(pair) {
      if (this.detail.pair === pair) return;
      this.show(pair);
    }

    // Shows `pair` (drawn anew, as after a verdict), as a panel where the
    // screen is narrow. The panel opens before the pair is drawn into it:
    // the waterfall takes the width the panel gives it, not the one the
    // detail had beside the list (none, on a phone).
    show(pair) {
      const opening = this.narrow.matches && !this.isOpen;
      if (opening) {
        this.isOpen = true;
        this.list.focusRows = false;
        // A tap leaves a caret (an empty selection) in the row's text; the
        // browser would otherwise work out where it stands in the content
        // made inert below. A selection of some text is left as it is.
        const selection = window.getSelection();
        if (selection && selection.type === 'Caret') {
          selection.removeAllRanges();
        }
        this.section.classList.add('panel-open');
        for (const part of this.covered) {
          part.classList.add('covered');
          part.inert = true;
        }
      }
      this.detail.show(pair);
      if (!opening) return;
      history.pushState({dupreviewPair: pair.key}, '');
      this.section.scrollTop = 0;
      this.closeButton.focus({preventScroll: true});
    }

    // The panel's button and Escape: closed at once, and the entry that
    // opening added to the history taken back, as the browser's Back
    // would (its popstate then finds the panel closed already). Closing
    // first answers in the frame after the press, not after the history
    // has gone back.
    back() {
      const added = this.isOpen && history.state && history.state.dupreviewPair;
      this.close();
      if (added) history.back();
    }

    close() {
      const pair = this.detail.pair;
      this.detail.close();
      if (this.isOpen) {
        this.isOpen = false;
        this.list.focusRows = true;
        this.section.classList.remove('panel-open');
        for (const part of this.covered) {
          part.classList.remove('covered');
          part.inert = false;
        }
      }
      if (pair) pair.row.querySelector('.open').focus({preventScroll: true});
    }
  }

  function saveFile(name, text) {
    const url = URL.createObjectURL(new Blob([text], {type: 'text/plain'}));
    const link = el('a', {href: url, download: name});
    link.hidden = true;
    document.body.append(link);
    link.click();
    link.remove();
    window.setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  function showLoadError(error) {
    const message = document.getElementById('load-error');
    message.textContent = 'This page cannot be shown: ' + error.message +
        '. Run dupreview again to write it anew.';
    message.hidden = false;
    document.getElementById('save').disabled = true;
  }

  // The "not saved" line beside Save decisions.
  function saveStateShower(verdicts) {
    const saveState = document.getElementById('save-state');
    return () => {
      const unsaved = verdicts.unsaved();
      saveState.textContent = unsaved ?
          unsaved + plural(unsaved, ' verdict', ' verdicts') + ' not saved' :
          'Nothing to save';
      if (!verdicts.kept) {
        saveState.textContent += ' (this browser does not keep them)';
      }
      saveState.classList.toggle('unsaved', unsaved > 0);
    };
  }

  function bindSave(data, verdicts, showSaveState) {
    const saveState = document.getElementById('save-state');
    document.getElementById('save').addEventListener('click', () => {
      const file = verdicts.decisions(data.pairs);
      if (!file.count) {
        saveState.textContent = 'No same or different verdict to save';
        return;
      }
      // Not named dupreview.dec: a download saved into the board's
      // directory must not replace the verdicts decide keeps there.
      saveFile('dupreview-decisions-' + today() + '.dec', file.text);
      verdicts.markSaved();
      showSaveState();
      saveState.textContent = 'Saved ' + file.count +
          plural(file.count, ' verdict', ' verdicts') +
          '; merge them with: dupreview decide --from FILE';
    });
    window.addEventListener('beforeunload', (event) => {
      if (verdicts.unsaved() > 0) {
        event.preventDefault();
        event.returnValue = '';
      }
    });
  }

  // The page's keys; `give(verdict)` gives the open pair a verdict.
  function bindKeys(list, panel, give) {
    const verdictKeys = {s: 'same', d: 'different', u: 'unsure', c: ''};
    document.addEventListener('keydown', (event) => {
      if (event.altKey || event.ctrlKey || event.metaKey) return;
      const target = event.target;
      const typing = target instanceof HTMLInputElement ||
          target instanceof HTMLSelectElement ||
          target instanceof HTMLTextAreaElement;
      if (typing) {
        if (event.key === 'Escape') target.blur();
        return;
      }
      if (event.key === 'j' || event.key === 'ArrowDown') {
        list.step(1);
      } else if (event.key === 'k' || event.key === 'ArrowUp') {
        list.step(-1);
      } else if (event.key in verdictKeys && list.selected) {
        give(verdictKeys[event.key]);
      } else if (event.key === 'Escape' && panel.detail.pair) {
        panel.back();
      } else if (event.key === '/') {
        if (panel.isOpen) panel.back();
        document.getElementById('filter').focus();
      } else {
        return;
      }
      event.preventDefault();
    });
  }

  function start() {
    let data;
    try {
      data = readData();
    } catch (error) {
      showLoadError(error);
      return;
    }
    document.getElementById('main').hidden = false;
    const verdicts = new Verdicts(data);
    showSummary(data);
    const showSaveState = saveStateShower(verdicts);

    let list = null;
    const detail = new Detail(data, verdicts, (pair, verdict) => {
      verdicts.set(pair.key, verdict);
      list.showVerdict(pair);
      if (detail.pair === pair) detail.show(pair);
      showSaveState();
    });
    let panel = null;
    list = new PairList(data, verdicts, (pair) => panel.open(pair));
    panel = new PairPanel(detail, list);
    verdicts.follow(() => {
      for (const pair of data.pairs) list.showVerdict(pair);
      if (detail.pair) detail.show(detail.pair);
      showSaveState();
    });
    bindSave(data, verdicts, showSaveState);
    // A verdict from the keyboard moves on to the next pair without one, so
    // that each verdict takes one key; clearing one stays on its pair.
    bindKeys(list, panel, (verdict) => {
      const pair = list.selected;
      verdicts.set(pair.key, verdict);
      list.showVerdict(pair);
      const next = verdict ? list.nextOpen(pair) : null;
      if (next) {
        list.select(next, true);
      } else {
        panel.show(pair);
      }
      showSaveState();
    });
    showSaveState();
  }

  start();
})();
