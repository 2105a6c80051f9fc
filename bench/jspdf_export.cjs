// The jsPDF side of export_bench: the same pages drawn with jsPDF, as a web page exporting with it
// would: the payload's data URLs read into memory, each picture given to addImage, the file written.
// Usage: node bench/jspdf_export.cjs payload.json layout.json out.pdf (layout.json: see export_bench.cpp).
const fs = require('fs');
const { jsPDF } = require('jspdf');

const [payloadPath, layoutPath, outPath] = process.argv.slice(2);
const payload = JSON.parse(fs.readFileSync(payloadPath, 'utf8'));
const layout = JSON.parse(fs.readFileSync(layoutPath, 'utf8'));
const urls = [...payload.characters, ...payload.locations, ...payload.props].map((entry) => entry.photoDataUrl);
const kind = (url) => (url.startsWith('data:image/png') ? 'PNG' : 'JPEG');

let doc;
for (const page of layout.pages) {
  const size = [page.width, page.height];
  if (doc) doc.addPage(size, 'portrait');
  // jsPDF's defaults otherwise: compress: true would deflate again what addImage decoded, 2.5 times slower.
  else doc = new jsPDF({ unit: 'pt', format: size });
  for (const op of page.ops) {
    if (op[0] === 't') {
      const [family, style] = op[1].split(' ');
      doc.setFont(family, style);
      doc.setFontSize(op[2]);
      doc.text(op[5], op[3], op[4]);
    } else if (op[0] === 'i') {
      // The alias makes a picture drawn twice one image, as the app's export does.
      doc.addImage(urls[op[1]], kind(urls[op[1]]), op[2], op[3], op[4], op[5], `picture${op[1]}`);
    } else if (op[0] === 'r') {
      doc.setLineWidth(op[4]);
      doc.line(op[1], op[2], op[1] + op[3], op[2]);
    }
  }
}
// Flushed to disk before the end, as the app's export is.
const file = fs.openSync(outPath, 'w');
fs.writeSync(file, Buffer.from(doc.output('arraybuffer')));
fs.fsyncSync(file);
fs.closeSync(file);
