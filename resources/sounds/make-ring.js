// Makes callRing.mp3, the call screen's ring: two 0.4 s bursts of 440 + 480 Hz
// with a 0.2 s gap, then silence, 3 s in all, 16 kHz mono at 32 kbit/s.
//   npm install lamejs@1.2.1 && node make-ring.js callRing.mp3
const fs = require('fs');
const vm = require('vm');
// lamejs's bundled build defines a global; load it as a script.
const ctx = {};
vm.runInNewContext(fs.readFileSync(require.resolve('lamejs/lame.all.js'), 'utf8') + ';this.lamejs = lamejs;', ctx);
const rate = 16000;
const total = Math.round(rate * 3.0);
const s = new Int16Array(total);
const bursts = [[0, 0.4], [0.6, 1.0]];
for (let i = 0; i < total; i++) {
  const t = i / rate;
  const burst = bursts.find(([a, b]) => t >= a && t < b);
  if (!burst) continue;
  const env = Math.min(1, (t - burst[0]) / 0.02, (burst[1] - t) / 0.02);
  s[i] = Math.round(6000 * env * (Math.sin(2 * Math.PI * 440 * t) + Math.sin(2 * Math.PI * 480 * t)));
}
const enc = new ctx.lamejs.Mp3Encoder(1, rate, 32);
const out = [];
for (let i = 0; i < total; i += 1152) {
  const b = enc.encodeBuffer(s.subarray(i, i + 1152));
  if (b.length) out.push(Buffer.from(b));
}
const end = enc.flush();
if (end.length) out.push(Buffer.from(end));
fs.writeFileSync(process.argv[2], Buffer.concat(out));
