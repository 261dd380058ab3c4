/*
 * Reads a road end's statistics flag from its node, or the remembered copy.
 */
#include "sim/SimTypes.h"

#include "model/Node.h"

bool SimSource::CountsInStatistics() const {
    return (node != nullptr ? node->m_props.statistics : lastStatistics) != 0;
}
