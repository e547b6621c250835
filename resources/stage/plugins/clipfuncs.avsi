# Clip functions for the converter's scripts. The encoder provides them
# natively; this file marks where further script functions would go.
