// The other products that fit the vehicle of one application, grouped by category. Its
// texts are fixed Portuguese in every language.
import { Car, ChevronRight, Search } from "lucide-react";
import { useMemo, useState } from "react";
import { Link } from "react-router-dom";
import { Modal, ModalCloseButton } from "../components/modal";
import { useAppData } from "../data/app-data-provider";
import { useProductImage } from "../data/use-product-image";
import { useDebounced } from "../browse/use-debounced";
import { useI18n } from "../i18n/i18n-provider";
import { displayTitle } from "../records/catalog-texts";
import { primaryBrand, type ApplicationEntry, type ProductRecord } from "../records/product";
import { readText, upperPt } from "../records/read";
import { compatibleCountText, compatibleProducts, filterCompatible, groupByCategory, matchingApplication } from "./detail-rules";

export const COMPATIBLE_FILTER_DEBOUNCE_MS = 250;

export function compatibleTitle(application: ApplicationEntry): string {
  const model = readText(application.modelo);
  const manufacturer = upperPt(readText(application.montadora));
  return model === "" ? manufacturer : `${manufacturer} - ${model}`;
}

function RowImage({ product }: { product: ProductRecord }) {
  const { company } = useAppData();
  const image = useProductImage(company?.id, product);
  return (
    <span className="flex h-14 w-14 shrink-0 items-center justify-center overflow-hidden rounded-md border border-border-subtle bg-white">
      {image ? <img src={image} alt="" className="h-full w-full object-contain" /> : <span className="text-center text-[0.6rem] text-neutral-400">Sem imagem</span>}
    </span>
  );
}

function CompatibleRow({ product, wanted, onOpen }: { product: ProductRecord; wanted: ApplicationEntry; onOpen: () => void }) {
  const { locale } = useI18n();
  const match = matchingApplication(product, wanted);
  const brand = primaryBrand(product);
  return (
    <Link
      to={`/produto/${product.id}`}
      onClick={onOpen}
      className="flex items-center gap-3 rounded-lg px-2 py-2 transition-colors hover:bg-surface-hover"
      data-compatible-product={product.id}
    >
      <RowImage product={product} />
      <span className="min-w-0 flex-1">
        <span className="flex items-center gap-2 text-xs font-bold text-cta">
          <span>{readText(product.codigo)}</span>
          {brand ? <span className="uppercase">{brand}</span> : null}
        </span>
        <span className="block truncate text-sm font-semibold text-content">{displayTitle(product, locale)}</span>
        <span className="flex gap-2 text-xs text-content-secondary">
          <span className="min-w-0 flex-1 truncate">
            {upperPt(readText(match?.montadora))} {readText(match?.modelo)}
          </span>
          <span className="shrink-0">{readText(match?.anos)}</span>
        </span>
      </span>
      <ChevronRight size={16} className="shrink-0 text-content-tertiary" />
    </Link>
  );
}

export function CompatibleDialog({ application, onClose }: { application: ApplicationEntry; onClose: () => void }) {
  const { products } = useAppData();
  const [filter, setFilter] = useState("");
  const debounced = useDebounced(filter, COMPATIBLE_FILTER_DEBOUNCE_MS);
  const compatible = useMemo(() => compatibleProducts(products, application), [products, application]);
  const groups = useMemo(() => groupByCategory(filterCompatible(compatible, debounced)), [compatible, debounced]);
  const title = compatibleTitle(application);
  const years = readText(application.anos);
  const countText = compatible.length > 0 ? compatibleCountText(compatible.length) : "";
  const subtitle = [years, countText].filter((part) => part !== "").join(" • ");

  let body;
  if (compatible.length === 0) {
    body = <p className="py-10 text-center text-sm text-content-secondary">Nenhum produto compatível encontrado para este veículo.</p>;
  } else if (groups.length === 0) {
    body = <p className="py-10 text-center text-sm text-content-secondary">Nenhum produto encontrado para "{debounced.trim()}".</p>;
  } else {
    body = groups.map((group) => (
      <section key={group.category} className="mb-3" data-compatible-group={group.category}>
        <h3 className="flex items-center justify-between px-2 py-1 text-xs font-bold uppercase tracking-wide text-content-secondary">
          <span>{group.category}</span>
          <span className="rounded-full bg-accent-subtle px-2 py-0.5 text-cta">{group.products.length}</span>
        </h3>
        {group.products.map((product) => (
          <CompatibleRow key={product.id} product={product} wanted={application} onOpen={onClose} />
        ))}
      </section>
    ));
  }

  return (
    <Modal open onClose={onClose} ariaLabel={`Produtos compatíveis com ${title}`} className="max-w-[48rem]">
      <div className="flex items-start gap-3 border-b border-border-subtle p-4">
        <span className="flex h-10 w-10 shrink-0 items-center justify-center rounded-full bg-accent-subtle text-cta">
          <Car size={20} />
        </span>
        <div className="min-w-0 flex-1">
          <h2 className="truncate text-base font-bold text-content" data-compatible-title="">{title}</h2>
          {subtitle ? <p className="text-xs text-content-secondary" data-compatible-subtitle="">{subtitle}</p> : null}
        </div>
        <ModalCloseButton onClose={onClose} />
      </div>
      <div className="border-b border-border-subtle p-3">
        <label className="flex items-center gap-2 rounded-lg border border-border bg-input px-3 py-2">
          <Search size={16} className="text-content-tertiary" />
          <input
            type="search"
            value={filter}
            onChange={(event) => setFilter(event.target.value)}
            placeholder="Filtrar por código, título ou categoria..."
            aria-label="Filtrar por código, título ou categoria..."
            className="w-full bg-transparent text-sm text-content outline-none"
          />
        </label>
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto p-2">{body}</div>
    </Modal>
  );
}
