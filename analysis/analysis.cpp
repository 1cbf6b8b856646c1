// placeholder so the library has a source until the page parsing layer lands
