// The friend's link as a QR code, for a phone's camera: drawn on a canvas,
// dark squares on white with the quiet zone of four squares around that
// readers need. The code itself comes from qrcode-generator (MIT licence,
// npm; web/page/package.json), bundled into online.js.
import qrcode from 'qrcode-generator';

// A canvas of `text` as a QR code, `scale` canvas pixels a square (the page
// shows it at that size in CSS pixels, sharp).
export function qrCanvas(text, scale = 4) {
  // Type 0: the smallest version that holds the text; error correction M.
  const code = qrcode(0, 'M');
  code.addData(text, 'Byte');
  code.make();
  const count = code.getModuleCount(), quiet = 4, size = (count + 2 * quiet) * scale;
  const canvas = document.createElement('canvas');
  canvas.width = canvas.height = size;
  const context = canvas.getContext('2d');
  context.fillStyle = '#fff';
  context.fillRect(0, 0, size, size);
  context.fillStyle = '#000';
  for (let row = 0; row < count; ++row) {
    for (let column = 0; column < count; ++column) {
      if (code.isDark(row, column)) context.fillRect((column + quiet) * scale, (row + quiet) * scale, scale, scale);
    }
  }
  return canvas;
}
