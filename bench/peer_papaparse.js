// The peer that bench_csv compares against: Papa Parse under Node.js reading
// the same file as a stream, each row handed over and dropped (a whole file
// of 1 GB does not fit in one JavaScript string). Bytes are read as Latin-1,
// as python3's peer does, so every byte is one character.
// Prints "rows fields seconds".
"use strict";
const fs = require("fs");
const Papa = require("papaparse");

const path = process.argv[2];
let rows = 0;
let fields = 0;
const start = process.hrtime.bigint();
Papa.parse(fs.createReadStream(path, { encoding: "latin1", highWaterMark: 1 << 20 }), {
  delimiter: ",",
  step: (result) => {
    rows += 1;
    fields += result.data.length;
  },
  complete: () => {
    const seconds = Number(process.hrtime.bigint() - start) / 1e9;
    console.log(rows, fields, seconds);
  },
  error: (error) => {
    console.error(`papaparse: ${error.message}`);
    process.exit(1);
  },
});
