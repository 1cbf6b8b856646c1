// placeholder so the library has a source until the foundation layer lands
