// Checks the syntax of T-SQL statements offline with the 'mssql' dialect.
// Input (a file argument, or stdin): statements separated by lines holding only GO.
// A batch is split at ';' (outside quotes and brackets), since the parser reads one
// statement at a time. T-SQL also lets statements follow each other without a
// separator, so where the parser expects the end of a statement and finds another
// one, the text is cut there and both parts are checked; a batch may begin with a
// bare procedure call (no EXEC). Prints one "FAIL" block per statement that does not parse
// and exits 1 when any fails, 0 otherwise.
import { readFileSync } from 'node:fs';
import { init, parse } from '@guanmingchiu/sqlparser-ts';

function splitBatch(batch) {
  // A procedure's body runs to the end of its batch, ';' and all.
  if (/^\s*(--[^\n]*\n\s*)*(CREATE|ALTER)\s+(PROC|PROCEDURE|FUNCTION|TRIGGER)\b/i.test(batch)) return [batch.trim()];
  const out = [];
  let cur = '';
  let quote = null; // "'" or '"' or ']'
  for (let i = 0; i < batch.length; i++) {
    const c = batch[i];
    cur += c;
    if (quote) {
      if (c === quote) {
        if (quote !== ']' && batch[i + 1] === quote) { cur += batch[++i]; continue; }
        if (quote === ']' && batch[i + 1] === ']') { cur += batch[++i]; continue; }
        quote = null;
      }
      continue;
    }
    if (c === '-' && batch[i + 1] === '-') {
      const end = batch.indexOf('\n', i);
      const stop = end < 0 ? batch.length : end;
      cur += batch.slice(i + 1, stop);
      i = stop - 1;
      continue;
    }
    if (c === '/' && batch[i + 1] === '*') {
      const end = batch.indexOf('*/', i + 2);
      const stop = end < 0 ? batch.length : end + 2;
      cur += batch.slice(i + 1, stop);
      i = stop - 1;
      continue;
    }
    if (c === "'" || c === '"') quote = c;
    else if (c === '[') quote = ']';
    else if (c === ';') { out.push(cur.slice(0, -1)); cur = ''; }
  }
  out.push(cur);
  return out.map((s) => s.trim()).filter((s) => s.length > 0);
}

// Offset (in UTF-16 units) of a 1-based line and column counted in code points.
function offsetOf(statement, line, column) {
  const lines = statement.split('\n');
  let offset = 0;
  for (let i = 0; i < line - 1 && i < lines.length; i++) offset += lines[i].length + 1;
  const cps = Array.from(lines[line - 1] ?? '');
  return offset + cps.slice(0, column - 1).join('').length;
}

// Returns null when the statement (and whatever follows it unseparated) parses, else the message.
function check(statement, firstInBatch) {
  try {
    parse(statement, 'mssql');
    return null;
  } catch (e) {
    const message = String(e && e.message ? e.message : e).replace(/\s+/g, ' ');
    const at = /found: (.*?) at Line: (\d+), Column: (\d+)/.exec(message);
    if (at && message.includes('Expected: end of statement')) {
      const cut = offsetOf(statement, Number(at[2]), Number(at[3]));
      if (cut > 0 && cut < statement.length) {
        const head = statement.slice(0, cut).trim();
        try {
          parse(head, 'mssql');
          return check(statement.slice(cut).trim(), false);
        } catch {
          return message;
        }
      }
    }
    if (firstInBatch && at && Number(at[2]) === 1 && Number(at[3]) === 1 && message.includes('Expected: an SQL statement')
        && /^[\p{L}_#@\[][\p{L}\p{N}_#@\].]*\s/u.test(statement)) {
      return check('EXEC ' + statement, false) ? message : null;
    }
    return message;
  }
}

const text = readFileSync(process.argv[2] ?? 0, 'utf8');
await init();
const batches = text.split(/^[ \t]*GO[ \t]*$/im);
let failures = 0;
let count = 0;
for (const batch of batches) {
  splitBatch(batch).forEach((statement, index) => {
    count++;
    const message = check(statement, index === 0);
    if (message) {
      failures++;
      console.log(`FAIL: ${message}\n${statement}\n`);
    }
  });
}
console.log(`${count - failures} of ${count} statements parsed`);
process.exit(failures ? 1 : 0);
