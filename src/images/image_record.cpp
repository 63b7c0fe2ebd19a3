// Names of the image tree's nodes: the level in columns 1-8 and the sequence number in
// columns 9-16, each right-justified (the layout 2I8).
#include "images/image_record.h"

#include "io/records.h"

Name16 IMAGE_NODE_NAME(int level, int sequence) {
    return Name16(RECORDS::FMT_I(level, 8) + RECORDS::FMT_I(sequence, 8));
}
