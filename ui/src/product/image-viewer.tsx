// The enlarged picture over the whole window. Its labels are fixed Portuguese texts.
import { ChevronLeft, ChevronRight, X } from "lucide-react";
import { useEffect, useRef } from "react";
import { lockPageScroll } from "../components/page-scroll-lock";

export interface ImageViewerProps {
  images: readonly string[];
  index: number;
  alt: string;
  onIndex: (index: number) => void;
  onClose: () => void;
}

/** The next position, wrapping round at both ends. */
export function steppedIndex(index: number, count: number, step: 1 | -1): number {
  return count === 0 ? 0 : (index + step + count) % count;
}

const roundButton = "absolute flex h-11 w-11 items-center justify-center rounded-full bg-white/15 text-white transition-colors hover:bg-white/30";

export function ImageViewer({ images, index, alt, onIndex, onClose }: ImageViewerProps) {
  const count = images.length;
  const latest = useRef({ index, count, onIndex, onClose });
  latest.current = { index, count, onIndex, onClose };

  useEffect(() => lockPageScroll(), []);
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const { index: current, count: total } = latest.current;
      if (event.key === "Escape") {
        // The route's Escape must not also leave the page.
        event.preventDefault();
        latest.current.onClose();
      } else if (total > 1 && (event.key === "ArrowRight" || event.key === "ArrowLeft")) {
        event.preventDefault();
        latest.current.onIndex(steppedIndex(current, total, event.key === "ArrowRight" ? 1 : -1));
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);

  return (
    <div className="fixed inset-0 z-[130] flex items-center justify-center" data-image-viewer="">
      <button type="button" aria-label="Fechar visualização" className="absolute inset-0 cursor-default bg-black/85" onClick={onClose} />
      <div
        role="dialog"
        aria-modal="true"
        aria-label="Visualização ampliada da imagem"
        className="relative flex max-h-[90vh] w-[96vw] max-w-[1100px] items-center justify-center"
      >
        <img
          src={images[index]}
          alt={alt}
          draggable={false}
          onClick={(event) => event.stopPropagation()}
          className="max-h-[90vh] max-w-full select-none rounded-lg bg-white object-contain"
          data-viewer-image={images[index]}
        />
      </div>
      <button type="button" aria-label="Fechar" onClick={onClose} className={`${roundButton} right-4 top-4`}>
        <X size={22} />
      </button>
      {count > 1 ? (
        <>
          <button type="button" aria-label="Imagem anterior" onClick={() => onIndex(steppedIndex(index, count, -1))} className={`${roundButton} left-4 top-1/2 -translate-y-1/2`}>
            <ChevronLeft size={24} />
          </button>
          <button type="button" aria-label="Próxima imagem" onClick={() => onIndex(steppedIndex(index, count, 1))} className={`${roundButton} right-4 top-1/2 -translate-y-1/2`}>
            <ChevronRight size={24} />
          </button>
          <p className="absolute bottom-5 left-1/2 -translate-x-1/2 rounded-full bg-black/60 px-3 py-1 text-sm font-semibold text-white" data-viewer-counter="">
            {index + 1} / {count}
          </p>
        </>
      ) : null}
    </div>
  );
}
