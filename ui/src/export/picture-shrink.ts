// Product pictures as they enter the PDF: at most 300 pixels on the longer side, JPEG at 0.85.
// DOM-free, so the same code shrinks pictures in a worker.

export const PICTURE_MAX_PIXELS = 300;
export const JPEG_QUALITY = 0.85;

/** Scale that brings the longer side to at most the limit, never enlarging. */
export function pictureSize(width: number, height: number): { width: number; height: number } {
  const factor = Math.min(PICTURE_MAX_PIXELS / width, PICTURE_MAX_PIXELS / height, 1);
  return { width: Math.max(1, Math.round(width * factor)), height: Math.max(1, Math.round(height * factor)) };
}

/** True where pictures can be decoded and encoded without a document (a worker's canvas). */
export function canShrinkOffscreen(): boolean {
  return typeof createImageBitmap === "function" && typeof OffscreenCanvas === "function";
}

/** Decodes, scales and JPEG-encodes the bytes on an offscreen canvas; null when they are no picture. */
export async function shrinkOffscreen(bytes: Uint8Array, mediaType: string): Promise<Uint8Array | null> {
  let bitmap: ImageBitmap;
  try {
    bitmap = await createImageBitmap(new Blob([bytes as BlobPart], { type: mediaType }));
  } catch {
    return null;
  }
  try {
    if (!bitmap.width || !bitmap.height) return null;
    const size = pictureSize(bitmap.width, bitmap.height);
    const canvas = new OffscreenCanvas(size.width, size.height);
    // A canvas in memory: WebKit's accelerated one, read back for every picture, costs more
    // than it saves without a graphics card.
    const context = canvas.getContext("2d", { willReadFrequently: true });
    if (!context) return null;
    context.drawImage(bitmap, 0, 0, size.width, size.height);
    const jpeg = await canvas.convertToBlob({ type: "image/jpeg", quality: JPEG_QUALITY });
    return jpeg.type === "image/jpeg" ? new Uint8Array(await jpeg.arrayBuffer()) : null;
  } finally {
    bitmap.close();
  }
}
