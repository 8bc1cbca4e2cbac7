// The addresses, keys and domains of one deployment. An address with no fixed value defaults to a reserved
// example domain; a key with none is empty. Nothing in here is ever logged.
#pragma once

#include <string>
#include <vector>

namespace vuvodez {

struct Settings {
  // The user-guide pages that error lines point to lie below this address.
  std::string user_guide_url = "https://docs.example.com/vuvodez";

  // --- Service addressing and packaging ---

  // --- Files and transport ---

  // --- Device ---

  // --- Networking and signing ---

  // --- Logs ---

  // --- Statistics and tracing ---

  // --- Gateway ---

  // --- Remote configuration and vendors ---

  // --- Web views ---

  // --- Account centre ---

  // --- Official login ---

  // --- Stores, channels and sharing ---

  // --- Compliance and QR login ---

  // --- Home market ---

  // --- Advertising, attribution and services ---

  // --- Push ---
};

}  // namespace vuvodez
