#include "edit/OrvixEdit.h"

namespace QIVEdit {
template class TQIVEditT<Vcl::TCustomEdit>;
template class TOrvixEditT<TQIVEdit>;
}  // namespace QIVEdit
