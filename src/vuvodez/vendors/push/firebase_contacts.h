// Tells the analytics SDK the mail address and phone number of the current account. The account pages store
// both; each is reported only where the configuration centre asks for it.
#pragma once

namespace vuvodez {

class Sdk;

void report_firebase_contacts(Sdk& sdk);

}  // namespace vuvodez
