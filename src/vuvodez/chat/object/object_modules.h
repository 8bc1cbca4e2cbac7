// The modules of the object chat API and of voice, listed by the chat area.
#pragma once

namespace vuvodez {

class Catalog;

void list_chat_object_modules(Catalog& catalog);

}  // namespace vuvodez
