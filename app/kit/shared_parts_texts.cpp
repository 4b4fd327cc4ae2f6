#include "app/kit/shared_parts_texts.h"

#include "moc_shared_parts_texts.cpp"
