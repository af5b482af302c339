// The search engine as the screens use it: pure functions over the product list.
export {
  answersUnprepared,
  filterAndSort,
  prepareSearchIndexes,
  prepareSearchIndexesInSlices,
  searchIndexesReady,
} from "./filter-and-sort";
export { buildCategoryIndex, pruneCategoryTree } from "./categories";
export { facetOptions, invalidateFilters, type FacetOptions } from "./facets";
export { highlightModel, isHighlightedModel } from "./highlight";
export { tokenize } from "./tokens";
export { looseEqual, cleanForm, tokenNormalForm } from "./text-forms";
export { buildOptionList } from "./option-list";
export { yearMatches } from "./year-rule";
export type { CategoryIndex } from "./matching";
