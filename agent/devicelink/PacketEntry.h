#pragma once
// The packet entry: every input report that the driver passes on, on the
// agent's main thread.

namespace quill::devicelink {

// Finds the device object of the report by product id and exact address.
// Its status reports (second byte 0xF8 or 0xB5) go to that object; any other
// report is parsed with the sending device's parser and queued for the
// packet worker. A report that no object holds is dropped. Allocates nothing.
void ReceviceTabletHotKeyData(unsigned char *data, int length, int productId, const char *address);

} // namespace quill::devicelink
