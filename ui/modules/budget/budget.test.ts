import { describe, expect, it } from 'vitest';
import type { GlobalSettings } from '../../state/types';
import { budgetTotals, currencySymbol, formatDifference, formatMoney, readAmount } from './budget';

describe('readAmount', () => {
  it.each([
    [12.5, 12.5],
    [-3, -3],
    [Number.NaN, 0],
    ['12.5', 12.5],
    ['  \n\t7.25 dollars', 7.25],
    ['-0.5', -0.5],
    ['+4', 4],
    ['.5', 0.5],
    ['1.2.3', 1.2],
    ['3e2', 300],
    ['1,500', 1],
    ['$12', 0],
    ['', 0],
    ['abc', 0],
    [null, 0],
    [undefined, 0],
    [true, 0],
    [{ amount: 5 }, 0],
    [[42], 42],
    [{ toString: 'not callable' }, 0],
  ])('%j reads as %d', (stored, expected) => {
    expect(readAmount(stored)).toBe(expected);
  });
});

describe('budgetTotals', () => {
  it.each([
    { name: 'no expenses', items: [], expected: { estimated: 0, actual: 0, difference: 0 } },
    { name: 'over budget', items: [{ id: 'a', estimated: 100, actual: 150 }], expected: { estimated: 100, actual: 150, difference: -50 } },
    { name: 'under budget', items: [{ id: 'a', estimated: 150, actual: 100 }], expected: { estimated: 150, actual: 100, difference: 50 } },
    {
      name: 'amounts stored as text, missing or unreadable',
      items: [{ id: 'a', estimated: '12.5', actual: 'n/a' }, { id: 'b' }, { id: 'c', estimated: ' 7.5', actual: { x: 1 } }],
      expected: { estimated: 20, actual: 0, difference: 20 },
    },
    { name: 'entries that are not records', items: [null, 3, 'x', { id: 'a', estimated: 1, actual: 2 }], expected: { estimated: 1, actual: 2, difference: -1 } },
    { name: 'negative and fractional amounts', items: [{ id: 'a', estimated: -10.25, actual: 0.125 }], expected: { estimated: -10.25, actual: 0.125, difference: -10.375 } },
  ])('$name', ({ items, expected }) => {
    expect(budgetTotals(items)).toEqual(expected);
  });
});

describe('money display', () => {
  it.each([
    [0, '₹0.00'],
    [50, '₹50.00'],
    [0.125, '₹0.13'],
    [0.124, '₹0.12'],
    [1.005, '₹1.01'], // halfway as typed, though the double lies just below it
    [2.675, '₹2.68'],
    [0.1 + 0.2, '₹0.30'],
    [1234567.891, '₹1234567.89'],
    [1e21, '₹1000000000000000000000.00'],
    [1e-7, '₹0.00'],
    [-5, '₹-5.00'],
    [-0.125, '₹-0.13'],
    [-0.001, '₹0.00'],
  ])('%d shows as %s', (amount, text) => {
    expect(formatMoney('₹', amount)).toBe(text);
  });

  it.each([
    [-50, '-$50.00', true],
    [50, '+$50.00', false],
    [0, '+$0.00', false],
    [-0, '+$0.00', false],
    [-0.001, '-$0.00', true], // the sign follows the unrounded difference
    [0.005, '+$0.01', false],
    [-0.005, '-$0.01', true],
  ])('a difference of %d shows as %s', (difference, text, overBudget) => {
    expect(formatDifference('$', difference)).toEqual({ text, overBudget });
  });

  it.each([
    [{ currency: '€' }, '€'],
    [{ currency: '' }, '₹'],
    [{}, '₹'],
    [{ currency: 5 }, '₹'],
  ])('settings %j give the symbol %s', (settings, symbol) => {
    expect(currencySymbol(settings as GlobalSettings)).toBe(symbol);
  });
});
