// Lists the read-only tables of texts as modules: `lang.const.<code>`, `lang.area_default_lang`,
// `consts.permissions.<code>` and `consts.cutout_info`.
#pragma once

namespace vuvodez {

class Catalog;

void list_text_tables(Catalog& catalog);

}  // namespace vuvodez
